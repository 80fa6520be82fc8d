#pragma once
// Help "Keys...": the trace window's keys, mouse and wheel actions in one information box.

#include <QString>

class QMenuBar;
class QWidget;

/// Every key, click and wheel action of the trace window, one a line, then the shortcuts of the
/// items of menus (may be null) with the items' texts.
QString KeysText(const QMenuBar *menus);
/// Shows KeysText in an information box over parent.
void ShowKeysBox(QWidget *parent, const QMenuBar *menus);
