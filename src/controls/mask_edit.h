#pragma once
// CMaskEdit: a one-line edit that keeps a fixed picture such as "__.__.____ __:__:__". With the
// mask on, it accepts only what the picture allows at each position ("0": one decimal digit),
// steps over separators by itself, types over the character under the caret instead of
// inserting, and never deletes: its text keeps its length and layout.
//
// The field's text is what the program reads back. The control keeps it identical to the text
// on the screen at all times: typing goes through the character handler, a paste types the
// clipboard's digits through the same handler, and every other way of editing (cut, undo,
// deleting words, dropping text) is refused. A text set by the program (SetFieldText, or
// setText) becomes the field's text as it is.

#include <string>

#include <QClipboard>
#include <QLineEdit>

/// The beep of a refused keystroke (the plain beep, MessageBeep(-1)).
inline constexpr unsigned kRefusedKeyBeep = 0xFFFFFFFFu;

class CMaskEdit : public QLineEdit {
public:
    /// A plain edit control until the mask is turned on.
    explicit CMaskEdit(QWidget *parent = nullptr);

    /// Turns the masking rules on or off; off makes the control a plain edit control.
    void SetUseMask(bool on);
    bool UseMask() const { return m_useMask; }
    /// Sets the picture ("0" takes a digit) and the literal template ("_" marks a digit
    /// position, any other character is a separator), which should be as long as each other.
    /// The text is left as it is.
    void SetMask(const std::string &picture, const std::string &literal);
    const std::string &Picture() const { return m_picture; }
    const std::string &Template() const { return m_template; }

    /// Replaces the field's text, and the text shown, by text; the caret goes to the start.
    void SetFieldText(const std::string &text);
    /// The field's text as the program reads it back: always the text shown.
    std::string FieldText() const { return m_text.toStdString(); }

    /// The character handler: ch typed at the caret as the user would type it. Returns false
    /// when the character was refused (with the beep) or the mask is off.
    bool TypeChar(QChar ch);
    /// Types the digits of text one after another through the character handler, passing over
    /// separators (".", ":", "/", "-", blanks). Any other character refuses the whole text with
    /// the beep; typing stops at the first refused digit. Returns false when anything was
    /// refused.
    bool PasteText(const QString &text);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool CheckChar(QChar ch);
    void TypeLiteral(char separator);
    void Overwrite(int pos, QChar ch);
    void Show(const QString &text, int caret);
    void PasteFrom(QClipboard::Mode mode);

    bool m_useMask = false;
    bool m_typingLiteral = false;
    int m_eventDepth = 0; // events being handled; text changes inside them are the user's
    QString m_text;
    std::string m_picture;
    std::string m_template;
};
