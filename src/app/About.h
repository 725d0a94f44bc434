#pragma once
// The About box: program name, version and credits; modeless, shown again as often as asked.

#include <QDialog>
#include <memory>

namespace Ui {
class TAboutBox;
}

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
    ~TAboutBox() override;

    Ui::TAboutBox& form() { return *ui; }

    void FormCreate();
    void OKButtonClick();

private:
    std::unique_ptr<Ui::TAboutBox> ui;
};
