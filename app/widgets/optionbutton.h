#pragma once

#include <QRadioButton>

namespace riderar {

/// An option button on a coloured panel whose focus mark stands out against the panel, and
/// shows whether the focus came by the mouse or the keyboard.
class OptionButton : public QRadioButton
{
    Q_OBJECT

public:
    OptionButton(const QString &caption, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace riderar
