#pragma once

#include <QLabel>

namespace riderar {

/// A picture drawn from its top-left corner at its own size, on the control's back colour,
/// with a focus mark along its edges while it has the focus.
class PictureBox : public QLabel
{
    Q_OBJECT

public:
    explicit PictureBox(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace riderar
