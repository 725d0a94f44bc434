/*
 * Shows a non-modal box with the program's name, version, credits and icon. The constructor builds
 * the form, connects the OK button and then has FormCreate() fill in the widgets. OK only hides
 * the box, so the same object can be shown again.
 */
#include "app/About.h"

#include "app/ProgramIcon.h"
#include "lobby/Globals.h"
#include "ui_About.h"

namespace {

constexpr char Credits[] = "A lobby client and game launcher\n"
                           "for Chocolate Doom netgames.\n"
                           "\n"
                           "Built with:\n"
                           "  Qt 6\n"
                           "  Chocolate Doom (Simon Howard et al.)\n"
                           "  OpenSSL (TLS connections)\n"
                           "  libarchive (WAD downloads)\n"
                           "\n"
                           "WADs come from the idgames archive.\n"
                           "DOOM is a trademark of id Software.\n";

} // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TAboutBox>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);
    // Keeps this window from counting when Qt decides whether the last one has closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    connect(ui->OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);
    FormCreate();
}

// Defined here because unique_ptr needs the complete Ui::TAboutBox, from ui_About.h, to delete it.
TAboutBox::~TAboutBox() = default;

void TAboutBox::FormCreate()
{
    ui->lblName->setText(QString::fromUtf8(ProgName.data(), static_cast<qsizetype>(ProgName.size())));
    ui->lblVersion->setText(
        QString::fromUtf8(ProgVersion.data(), static_cast<qsizetype>(ProgVersion.size())));
    ui->edtCredits->setPlainText(QString::fromUtf8(Credits));
    ui->ProgramIcon->setPixmap(ProgramIcon().pixmap(48, 48));
}

void TAboutBox::OKButtonClick()
{
    hide();
}
