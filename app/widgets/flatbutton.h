#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPushButton>

#include <optional>

namespace riderar {

/// Paints \a button flat in \a fill with the toolkit's bevel around it, its caption centred and
/// the focus ring inside the bevel while it has the focus.
void paintFlatButton(QAbstractButton &button, const QColor &fill);

/// A key button of the on-screen keyboard, drawn flat in its back colour, which may change
/// while it is shown. Without a back colour of its own it shows the button face. It is a plain
/// button that paints itself: seventy-two of them are built for the first frame, and none
/// needs what a push button adds (default and menu handling, the style's size and margins).
class FlatButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit FlatButton(const QString &caption, QWidget *parent);

    void setBackColour(std::optional<QColor> colour);
    std::optional<QColor> backColour() const { return m_back; }
    /// The colour the button is filled with now.
    QColor fillColour() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QColor> m_back;
};

/// A command button: a push button, never a default one, painted as a key button is in a back
/// colour that stays.
class CommandButton : public QPushButton
{
    Q_OBJECT

public:
    CommandButton(const QString &caption, const QColor &back, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_back;
};

} // namespace riderar
