/*
 * Routes typed keys, committed input-method text and pasted digits through one path: TypeChar asks
 * CheckChar, which may first type a separator, then Overwrite and Show store and display the
 * result. m_text is the accepted text. While an event is handled with the mask on, only Show
 * changes m_text, and event() puts it back on screen if the base class left something else there.
 * With the mask off, the event handlers hand over to QLineEdit and textChanged keeps m_text
 * current.
 */
#include "controls/mask_edit.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>

#include "platform/message_box.h"

namespace {

bool IsPrintable(QChar ch) {
    return ch.unicode() >= 0x20 && ch.unicode() != 0x7F && ch.isPrint();
}

bool IsAsciiDigit(QChar ch) {
    return ch >= u'0' && ch <= u'9';
}

// Characters a time copied from a field or a list cell uses between its numbers.
bool IsTimeSeparator(QChar ch) {
    return ch == u'.' || ch == u':' || ch == u'/' || ch == u'-' || ch == u' ' || ch == u'\t';
}

// Keys whose default handling would delete or restore text behind the mask's back.
bool IsRefusedEdit(QKeyEvent *event) {
    static const QKeySequence::StandardKey kRefused[] = {
        QKeySequence::Cut,
        QKeySequence::Undo,
        QKeySequence::Redo,
        QKeySequence::Delete,
        QKeySequence::Backspace,
        QKeySequence::DeleteStartOfWord,
        QKeySequence::DeleteEndOfWord,
        QKeySequence::DeleteEndOfLine,
        QKeySequence::DeleteCompleteLine,
    };
    for (QKeySequence::StandardKey key : kRefused)
        if (event->matches(key))
            return true;
    const int key = event->key();
    return key == Qt::Key_Backspace || key == Qt::Key_Delete || key == Qt::Key_Insert;
}

} // namespace

CMaskEdit::CMaskEdit(QWidget *parent) : QLineEdit(parent) {
    // Text set by the program is the field's text; text changed while an event of the user is
    // handled has been typed through the handler already, or is put back when that event ends.
    connect(this, &QLineEdit::textChanged, this, [this](const QString &shown) {
        if (!m_useMask || m_eventDepth == 0)
            m_text = shown;
    });
}

void CMaskEdit::SetUseMask(bool on) {
    m_useMask = on;
    setAcceptDrops(!on);
    // A selection dragged out and dropped as a move would be deleted from the field.
    if (on)
        setDragEnabled(false);
}

void CMaskEdit::SetMask(const std::string &picture, const std::string &literal) {
    m_picture = picture;
    m_template = literal;
}

void CMaskEdit::SetFieldText(const std::string &text) {
    Show(QString::fromStdString(text), 0);
}

void CMaskEdit::Show(const QString &text, int caret) {
    // Set before setText because textChanged leaves m_text alone while a masked event is handled;
    // the caret comes last because setText moves it to the end.
    m_text = text;
    setText(text);
    setCursorPosition(caret);
}

bool CMaskEdit::event(QEvent *event) {
    if (!m_useMask)
        return QLineEdit::event(event);
    // Handling can nest, for example while the context menu runs its own event loop, so only the
    // outermost call compares the texts.
    ++m_eventDepth;
    const bool handled = QLineEdit::event(event);
    --m_eventDepth;
    if (m_eventDepth == 0 && text() != m_text) {
        const int caret = std::min<int>(cursorPosition(), int(m_text.size()));
        Show(m_text, caret);
    }
    return handled;
}

// For a printable character this drops the selection, moves the caret and may type a separator
// before it decides. With the template "__:__" and the caret at 2, the ':' is written, the caret
// goes to 3 and the digit is judged there. Control characters pass as true, and TypeChar then
// drops them.
bool CMaskEdit::CheckChar(QChar ch) {
    if (!m_useMask || !IsPrintable(ch))
        return true;
    // A selection is replaced only at its start: the caret goes there.
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    deselect();
    setCursorPosition(start);
    int pos = start;
    const int length = int(m_picture.size());
    if (pos >= length) {
        MessageBeep(kRefusedKeyBeep);
        return false;
    }
    if (pos < int(m_template.size()) && m_template[size_t(pos)] != '_') {
        TypeLiteral(m_template[size_t(pos)]);
        pos = cursorPosition();
    }
    if (pos < length && m_picture[size_t(pos)] == '0' && IsAsciiDigit(ch))
        return true;
    MessageBeep(kRefusedKeyBeep);
    return false;
}

void CMaskEdit::TypeLiteral(char separator) {
    // The flag lets the separator skip CheckChar, which accepts digits only, and keeps TypeChar
    // from stepping again inside this call.
    m_typingLiteral = true;
    TypeChar(QChar::fromLatin1(separator));
    m_typingLiteral = false;
}

// Replaces in place, so the text grows only when pos is at its end: '3' at 2 turns "12" into
// "123", while '3' at 0 gives "32".
void CMaskEdit::Overwrite(int pos, QChar ch) {
    QString text = m_text;
    if (pos < text.size())
        text[pos] = ch;
    else
        text.append(ch);
    Show(text, pos + 1);
}

bool CMaskEdit::TypeChar(QChar ch) {
    if (!m_useMask)
        return false;
    if (!m_typingLiteral && !CheckChar(ch))
        return false;
    if (!IsPrintable(ch))
        return false; // backspace and other control characters change nothing
    Overwrite(std::min<int>(cursorPosition(), int(m_text.size())), ch);
    // After a digit the caret also passes the separator that follows it.
    if (!m_typingLiteral && !m_template.empty()) {
        const int pos = cursorPosition();
        if (pos < int(m_template.size()) && m_template[size_t(pos)] != '_')
            TypeLiteral(m_template[size_t(pos)]);
    }
    return true;
}

bool CMaskEdit::PasteText(const QString &text) {
    if (!m_useMask)
        return false;
    // The whole text is checked before anything is typed, so a stray letter leaves the field
    // unchanged; a digit refused later leaves the ones before it in place.
    for (QChar ch : text)
        if (!IsAsciiDigit(ch) && !IsTimeSeparator(ch)) {
            MessageBeep(kRefusedKeyBeep);
            return false;
        }
    for (QChar ch : text)
        if (IsAsciiDigit(ch) && !TypeChar(ch))
            return false;
    return true;
}

void CMaskEdit::PasteFrom(QClipboard::Mode mode) {
    const QString text = QGuiApplication::clipboard()->text(mode);
    if (!text.isEmpty())
        PasteText(text);
}

void CMaskEdit::keyPressEvent(QKeyEvent *event) {
    if (!m_useMask) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Paste and copy must be matched before IsRefusedEdit, which refuses the Insert key with any
    // modifiers and so would swallow Shift+Insert and Ctrl+Insert where the platform binds them.
    if (event->matches(QKeySequence::Paste)) {
        PasteFrom(QClipboard::Clipboard);
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (IsRefusedEdit(event)) {
        if (event->matches(QKeySequence::Cut))
            MessageBeep(kRefusedKeyBeep);
        event->accept();
        return;
    }
    const QString typed = event->text();
    const bool command =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (!command && !typed.isEmpty() && IsPrintable(typed.front())) {
        for (QChar ch : typed)
            TypeChar(ch);
        event->accept();
        return;
    }
    // Caret movement, selection, copy, Enter and Escape.
    QLineEdit::keyPressEvent(event);
}

void CMaskEdit::inputMethodEvent(QInputMethodEvent *event) {
    if (!m_useMask) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    // Only committed text counts; it is typed like keys. Text still being composed is not
    // shown, as the field has nowhere to put it.
    for (QChar ch : event->commitString())
        TypeChar(ch);
    event->accept();
}

void CMaskEdit::contextMenuEvent(QContextMenuEvent *event) {
    if (!m_useMask) {
        QLineEdit::contextMenuEvent(event);
        return;
    }
    // QLineEdit's standard menu offers undo, cut and delete, which would bypass the character
    // handler, so the masked field builds its own. exec blocks until the menu closes, so the menu
    // can live on the stack.
    QMenu menu(this);
    QAction *copyAction = menu.addAction(tr("&Copy"), this, &QLineEdit::copy);
    copyAction->setEnabled(hasSelectedText() && echoMode() == QLineEdit::Normal);
    QAction *pasteAction =
        menu.addAction(tr("&Paste"), this, [this] { PasteFrom(QClipboard::Clipboard); });
    pasteAction->setEnabled(!QGuiApplication::clipboard()->text().isEmpty());
    menu.addSeparator();
    menu.addAction(tr("Select All"), this, &QLineEdit::selectAll)->setEnabled(!m_text.isEmpty());
    menu.exec(event->globalPos());
    event->accept();
}

void CMaskEdit::mouseReleaseEvent(QMouseEvent *event) {
    // QLineEdit would insert the selection clipboard itself on a middle click; here its digits go
    // through PasteText like any other paste.
    if (m_useMask && event->button() == Qt::MiddleButton &&
        QGuiApplication::clipboard()->supportsSelection()) {
        PasteFrom(QClipboard::Selection);
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}
