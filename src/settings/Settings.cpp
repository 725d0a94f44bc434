// The settings file and the Configuration tab.
#include "app/Main.h"
#include "platform/Dialogs.h"
#include "platform/ShortPath.h"
#include "platform/TextBytes.h"
#include "settings/SettingsRules.h"
#include "ui_Main.h"

#include <QFileInfo>
#include <QListWidget>
#include <stdexcept>

namespace {

// An empty result means the path has no short form; takeCheckedFields relies on this to drop
// directories that are gone.
QString ShortForm(const QString& path)
{
    return FromBytes(ShortPath(ToBytes(path)));
}

bool IsDirectory(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

// Section and key names are the format of the settings file: LoadProgConfig and
// LoadSettingsAtStart read what takeCheckedFields writes, so a name changed on one side alone
// loses the stored value.
constexpr char PlayerSection[] = "Player_Information";
constexpr char MainSection[] = "Main";
constexpr char PathsSection[] = "Paths";
// Keys of our own, beside the ones every copy of the program has always written.
constexpr char ServerListKey[] = "Server_List";
constexpr char Doom191DemoKey[] = "Use_Doom191_Demo";

} // namespace

void TfrmMain::OpenSettingsFile()
{
    // Has to run before LoadProgConfig and loadServerList, which use SettingsIni without asking
    // whether it is there.
    state_.SettingsIni.emplace(ToBytes(settingsFileName()));
}

void TfrmMain::CloseSettingsFile()
{
    state_.SettingsIni.reset();
}

void TfrmMain::LoadProgConfig()
{
    // Reads only into ProgConfig and IgnoreList; LoadSettingsAtStart copies the values into the
    // form afterwards.
    const PrivateProfile& ini = *state_.SettingsIni;
    TprogConfig& c = state_.ProgConfig;
    c.Nickname = ini.readString(PlayerSection, "Nickname");
    c.AltNick = ini.readString(PlayerSection, "Alt_Nick");
    c.Location = ini.readString(PlayerSection, "Location");
    c.Email = ini.readString(PlayerSection, "Email");
    c.WebURL = ini.readString(PlayerSection, "WebURL");
    c.OtherInfo = ini.readString(PlayerSection, "Other_Info");
    c.ServerIndex = ini.readInteger(MainSection, "Server", 0);
    c.ChocDoomExe = ini.readString(PathsSection, "ChocDoomExe", std::string(DefaultChocDoomExe));
    // Stands in for each of the three paths that the file does not name.
    const std::string folder = ToBytes(programFolder());
    c.ChocDoomPath = ShortPath(ini.readString(PathsSection, "ChocDoomPath", folder));
    c.IWADPath = ShortPath(ini.readString(PathsSection, "IWADPath", folder));
    // The whole value first, as one path: the program folder given as the default, or one folder
    // written unquoted, may hold a blank that would cut it as a list. Otherwise each directory on its
    // own, so that every one of several survives a restart; one that is gone drops out instead of
    // leaving an empty entry.
    const std::string stored = ini.readString(PathsSection, "PWADPath", folder);
    TStringList directories;
    if (std::string whole = ShortPath(stored); !whole.empty()) {
        directories.push_back(std::move(whole));
    } else {
        // Reached when the value as a whole has no short form, as with several directories joined
        // by semicolons.
        for (const std::string& entry : TextToList(stored, ';')) {
            std::string shortForm = ShortPath(entry);
            if (!shortForm.empty()) directories.push_back(std::move(shortForm));
        }
    }
    c.PWADPath = ListToText(directories, ';');
    c.IgnoredUsers = ini.readString(MainSection, "Ignored_Users");
    // IgnoreList is the list in use and IgnoredUsers its text form; takeCheckedFields goes the
    // other way and rebuilds the text from the list.
    state_.IgnoreList = TextToList(c.IgnoredUsers, ' ');
}

void TfrmMain::LoadSettingsAtStart()
{
    // First run: there is nothing to read, so the paths start at the program folder and the user
    // is taken to the first page of the Configuration tab. ProgConfig is not filled here; that
    // waits until the user saves.
    if (!QFileInfo::exists(settingsFileName())) {
        // Opened even though there is nothing to load, because takeCheckedFields writes only when
        // SettingsIni holds a profile.
        OpenSettingsFile();
        const QString folder = ShortForm(programFolder());
        ui->edtChocDoomPath->setText(folder);
        ui->edtIWADPath->setText(folder);
        ui->lstPWADSearch->clear();
        ui->lstPWADSearch->addItem(folder);
        ui->pcMain->setCurrentWidget(ui->tabConfigure);
        ui->pcConfig->setCurrentIndex(0);
        return;
    }
    OpenSettingsFile();
    LoadProgConfig();
    const PrivateProfile& ini = *state_.SettingsIni;

    // The two keys are crossed: Window_PosY holds the x coordinate and Window_PosX the y
    // coordinate, and takeCheckedFields writes them the same way round. Changing one side alone
    // would swap the position for every stored file.
    if (ini.readBool(MainSection, "Lock_Window_Position", false))
        move(ini.readInteger(MainSection, "Window_PosY", 328),
             ini.readInteger(MainSection, "Window_PosX", 137));
    if (ini.readBool(MainSection, "Lock_Window_Size", false))
        resize(ini.readInteger(MainSection, "Window_Width", 734),
               ini.readInteger(MainSection, "Window_Height", 712));

    ui->chkLockWindowSize->setChecked(ini.readBool(MainSection, "Lock_Window_Size", false));
    ui->chkLockWindowPosition->setChecked(ini.readBool(MainSection, "Lock_Window_Position", false));
    ui->chkMinToTray->setChecked(ini.readBool(MainSection, "MinToTray", false));
    ui->chkFlashOnGame->setChecked(ini.readBool(MainSection, "Flash_On_Game", false));
    ui->chkBeepOnGame->setChecked(ini.readBool(MainSection, "Beep_On_Game", false));
    ui->chkDoom191demo->setChecked(ini.readBool(MainSection, Doom191DemoKey, false));

    // The text already in the field is the default, so a file without this key leaves the form's
    // own quit message in place.
    ui->edtQuitMsg->setText(
        FromBytes(ini.readString(PlayerSection, "Quit_Message", ToBytes(ui->edtQuitMsg->text()))));

    // Each prefix begins the four keys of its control, so "Disp" gives "Disp_Font_Size". The table
    // in takeCheckedFields must keep the same pairs.
    const std::pair<QWidget*, const char*> looks[] = {
        {ui->richedtDisplay, "Disp"}, {ui->lstNicknames, "Nick"}, {ui->edtInput, "Input"}};
    for (const auto& [control, prefix] : looks) {
        const std::string p = prefix;
        SetControlBackground(control, ini.readInteger(MainSection, p + "_Background_Colour", 16777215));
        QFont font = control->font();
        font.setFamily(FromBytes(ini.readString(MainSection, p + "_Font_Name", "MS Sans Serif")));
        const int size = ini.readInteger(MainSection, p + "_Font_Size", 8);
        // Qt reports a point size of -1 for a font sized in pixels, and the save writes that
        // number as it is. setPointSize needs a value above 0, so such an entry leaves the
        // control's size alone.
        if (size > 0) font.setPointSize(size);
        control->setFont(font);
        SetControlFontColour(control, ini.readInteger(MainSection, p + "_Font_Colour", 0));
    }

    const TprogConfig& c = state_.ProgConfig;
    ui->edtNick->setText(FromBytes(c.Nickname));
    ui->edtAltNick->setText(FromBytes(c.AltNick));
    ui->edtLocation->setText(FromBytes(c.Location));
    ui->edtAddInfo->setText(FromBytes(c.OtherInfo));
    ui->edtEmailAddr->setText(FromBytes(c.Email));
    ui->edtWebAddr->setText(FromBytes(c.WebURL));
    // Must come before the index is set: it empties and refills the box, which would lose a
    // selection made earlier.
    loadServerList();
    // The stored number is a position in the list. One that no longer fits, such as 5 in a box of
    // 4 entries, becomes -1, which selects nothing.
    ui->cmbbxServer->setCurrentIndex(
        c.ServerIndex >= 0 && c.ServerIndex < ui->cmbbxServer->count() ? c.ServerIndex : -1);
    ui->edtChocDoomExe->setText(FromBytes(c.ChocDoomExe));
    ui->edtChocDoomPath->setText(FromBytes(c.ChocDoomPath));
    ui->edtIWADPath->setText(FromBytes(c.IWADPath));
    ui->lstPWADSearch->clear();
    for (const std::string& entry : TextToList(c.PWADPath, ';'))
        ui->lstPWADSearch->addItem(FromBytes(entry));
}

void TfrmMain::loadServerList()
{
    // The box's present entries are gathered before it is cleared, then the stored ones are added.
    // saveServerList writes the box's whole content, so the same entry can reach SortedServerList
    // from both sides.
    QStringList entries;
    for (int i = 0; i < ui->cmbbxServer->count(); ++i)
        entries << ui->cmbbxServer->itemText(i);
    const std::string stored = state_.SettingsIni->readString(MainSection, ServerListKey);
    for (const std::string& entry : TextToList(stored, ';')) {
        const QString text = FromBytes(entry);
        // The file can be edited by hand, so each entry passes the same check as one typed into
        // the box; those that fail are left out without a message.
        if (ParseServerEntry(text)) entries << text;
    }
    ui->cmbbxServer->clear();
    ui->cmbbxServer->addItems(SortedServerList(entries));
}

void TfrmMain::saveServerList()
{
    // Takes every entry in box order, those that came with the form as well as those the user
    // typed.
    TStringList entries;
    for (int i = 0; i < ui->cmbbxServer->count(); ++i)
        entries.push_back(ToBytes(ui->cmbbxServer->itemText(i)));
    state_.SettingsIni->writeString(MainSection, ServerListKey, ListToText(entries, ';'));
}

void TfrmMain::cmbbxServerEntered()
{
    QComboBox* box = ui->cmbbxServer;
    const QString typed = box->currentText().trimmed();
    const int current = box->currentIndex();
    // Nothing was changed, so the selection stays and no check is needed.
    if (current >= 0 && typed == box->itemText(current)) return;
    if (!ParseServerEntry(typed)) {
        // Text that cannot name a server is replaced by the selected entry, or by nothing when
        // none is selected.
        box->setEditText(current >= 0 ? box->itemText(current) : QString());
        return;
    }
    // MatchFixedString compares without regard to case, so a name typed in capitals selects the
    // entry already there instead of adding a second one.
    int index = box->findText(typed, Qt::MatchFixedString);
    if (index < 0) {
        index = 0;
        // Finds the first entry that does not sort before the typed one: with "a.net" and "c.net"
        // in the box, "B.net" stops at index 1 and goes between them. This keeps a sorted box
        // sorted, and uses the same case-blind comparison as the search above. The entry reaches
        // the file at the next Save.
        while (index < box->count() && QString::compare(box->itemText(index), typed, Qt::CaseInsensitive) < 0)
            ++index;
        box->insertItem(index, typed);
    }
    box->setCurrentIndex(index);
}

void TfrmMain::showSettingsCheck(const QString& text, int page, QWidget* field)
{
    if (dialogs() != nullptr) dialogs()->message(this, text);
    // The page is turned before the focus is set, so that the field is visible when it receives
    // it. Both happen even when there is no dialog service to show the text.
    ui->pcConfig->setCurrentIndex(page);
    field->setFocus();
}

// Save and Session Save: the checks in order, each field taken into ProgConfig as soon as its check
// has passed; with writeToFile, each value is written as soon as it is taken.
bool TfrmMain::takeCheckedFields(bool writeToFile)
{
    TprogConfig& c = state_.ProgConfig;
    // Null for Session Save and also when no settings file is open; write() then does nothing,
    // while the checks and ProgConfig are handled as usual. A check that fails further down does
    // not undo the fields taken before it.
    PrivateProfile* ini = writeToFile && state_.SettingsIni ? &*state_.SettingsIni : nullptr;
    auto write = [ini](const char* section, const char* key, const std::string& value) {
        if (ini != nullptr) ini->writeString(section, key, value);
    };

    if (ui->edtNick->text().isEmpty()) {
        showSettingsCheck(QStringLiteral("Please enter a nickname in the appropriate field"), 0, ui->edtNick);
        return false;
    }
    c.Nickname = ToBytes(ui->edtNick->text());
    write(PlayerSection, "Nickname", c.Nickname);

    if (ui->edtAltNick->text().isEmpty()) {
        showSettingsCheck(QStringLiteral("Please enter an alternative nickname in the appropriate field"), 0,
                          ui->edtAltNick);
        return false;
    }
    c.AltNick = ToBytes(ui->edtAltNick->text());
    write(PlayerSection, "Alt_Nick", c.AltNick);

    const QString chocDoomPath = ui->edtChocDoomPath->text();
    if (!IsDirectory(chocDoomPath)) {
        showSettingsCheck(QStringLiteral("Please Enter a valid ChocDoom directory path"), 3,
                          ui->edtChocDoomPath);
        return false;
    }
    // Save keeps the path as typed in ProgConfig and puts the short form in the file, so the short
    // form is in use after the next start. Session Save takes the short form at once.
    c.ChocDoomPath = writeToFile ? ToBytes(chocDoomPath) : ShortPath(ToBytes(chocDoomPath));
    write(PathsSection, "ChocDoomPath", ShortPath(ToBytes(chocDoomPath)));

    // The folder has been checked by now, so a failure points at the file name. An empty name
    // fails as well, since the path left over is a folder and not a file.
    if (!QFileInfo(chocDoomPath + QLatin1Char(PathDelim) + ui->edtChocDoomExe->text()).isFile()) {
        showSettingsCheck(QStringLiteral("ChocDoom Executable File not found!"), 3, ui->edtChocDoomExe);
        return false;
    }
    c.ChocDoomExe = ToBytes(ui->edtChocDoomExe->text());
    write(PathsSection, "ChocDoomExe", c.ChocDoomExe);

    const QString iwadPath = ui->edtIWADPath->text();
    if (!IsDirectory(iwadPath)) {
        showSettingsCheck(QStringLiteral("IWADs dir not found!"), 3, ui->edtIWADPath);
        return false;
    }
    // Typed form or short form, by the same rule as ChocDoomPath.
    c.IWADPath = writeToFile ? ToBytes(iwadPath) : ShortPath(ToBytes(iwadPath));
    write(PathsSection, "IWADPath", ShortPath(ToBytes(iwadPath)));

    // A directory that is gone has no short form; it leaves the list rather than stay as an empty entry
    // that would send the PWAD search to the current folder.
    TStringList directories;
    // Runs from the end because taking an item out moves the later ones down: removing item 1 of 3
    // makes item 2 the new item 1, and a forward loop would step over it. takeItem hands the item
    // over to the caller, hence the delete.
    for (int i = ui->lstPWADSearch->count() - 1; i >= 0; --i) {
        QListWidgetItem* item = ui->lstPWADSearch->item(i);
        const QString shortForm = ShortForm(item->text());
        if (shortForm.isEmpty())
            delete ui->lstPWADSearch->takeItem(i);
        else
            item->setText(shortForm);
    }
    // A second pass, forwards, so that PWADPath keeps the order shown in the list.
    for (int i = 0; i < ui->lstPWADSearch->count(); ++i)
        directories.push_back(ToBytes(ui->lstPWADSearch->item(i)->text()));

    // No check follows from here on, so these fields are taken together, empty or not.
    c.IgnoredUsers = ListToText(state_.IgnoreList, ' ');
    c.PWADPath = ListToText(directories, ';');
    c.Location = ToBytes(ui->edtLocation->text());
    c.OtherInfo = ToBytes(ui->edtAddInfo->text());
    c.WebURL = ToBytes(ui->edtWebAddr->text());
    c.Email = ToBytes(ui->edtEmailAddr->text());
    // Session Save ends here; what follows goes to the file alone and has no place in ProgConfig,
    // or has been put there already.
    if (ini == nullptr) return true;

    ini->writeString(MainSection, "Ignored_Users", c.IgnoredUsers);
    ini->writeString(PathsSection, "PWADPath", c.PWADPath);
    // This is a position in the list that saveServerList writes next; the two have to be saved
    // together, or the number would point at another entry after a restart.
    ini->writeInteger(MainSection, "Server", ui->cmbbxServer->currentIndex());
    saveServerList();
    ini->writeString(PlayerSection, "Quit_Message", ToBytes(ui->edtQuitMsg->text()));
    ini->writeString(PlayerSection, "Location", c.Location);
    ini->writeString(PlayerSection, "Email", c.Email);
    ini->writeString(PlayerSection, "WebURL", c.WebURL);
    ini->writeString(PlayerSection, "Other_Info", c.OtherInfo);
    ini->writeBool(MainSection, "Lock_Window_Size", ui->chkLockWindowSize->isChecked());
    ini->writeBool(MainSection, "Lock_Window_Position", ui->chkLockWindowPosition->isChecked());
    ini->writeBool(MainSection, "Flash_On_Game", ui->chkFlashOnGame->isChecked());
    ini->writeBool(MainSection, "Beep_On_Game", ui->chkBeepOnGame->isChecked());
    ini->writeBool(MainSection, "MinToTray", ui->chkMinToTray->isChecked());
    ini->writeBool(MainSection, Doom191DemoKey, ui->chkDoom191demo->isChecked());
    // Crossed on purpose of the format: LoadSettingsAtStart reads Window_PosY as x and Window_PosX
    // as y.
    ini->writeInteger(MainSection, "Window_PosX", y());
    ini->writeInteger(MainSection, "Window_PosY", x());
    ini->writeInteger(MainSection, "Window_Width", width());
    ini->writeInteger(MainSection, "Window_Height", height());
    // The look is read back from the controls themselves, which is where the colour and font
    // buttons put the user's choice.
    const std::pair<QWidget*, const char*> looks[] = {
        {ui->richedtDisplay, "Disp"}, {ui->lstNicknames, "Nick"}, {ui->edtInput, "Input"}};
    for (const auto& [control, prefix] : looks) {
        const std::string p = prefix;
        ini->writeInteger(MainSection, p + "_Background_Colour", ControlBackground(control));
        ini->writeString(MainSection, p + "_Font_Name", ToBytes(control->font().family()));
        ini->writeInteger(MainSection, p + "_Font_Size", control->font().pointSize());
        ini->writeInteger(MainSection, p + "_Font_Colour", ControlFontColour(control));
    }
    return true;
}

void TfrmMain::btnSaveMainConfigClick()
{
    try {
        // The result is not needed, as a failed check has already shown its message. An exception
        // must not leave a Qt slot, so a failed write ends in the message below; values taken
        // before it stay in ProgConfig.
        takeCheckedFields(true);
    } catch (const std::runtime_error&) {
        if (dialogs() != nullptr)
            dialogs()->error(this, QStringLiteral("Unable to write to %1").arg(settingsFileName()));
    }
}

void TfrmMain::btnTSOConfigClick()
{
    // Applies the fields to this run only: with false nothing is written, and the file keeps its
    // old values for the next start.
    takeCheckedFields(false);
}

void TfrmMain::chooseFolderInto(QLineEdit* field)
{
    if (dialogs() == nullptr) return;
    const QString current = field->text();
    const bool exists = IsDirectory(current);
    // The dialog starts in the field's folder only if that exists; otherwise it is given an empty
    // start folder.
    const auto chosen =
        dialogs()->browseFolder(this, QStringLiteral("Select Directory"), exists ? current : QString());
    // After Cancel a folder that exists is still rewritten in its short form, while text that
    // names no folder stays as the user typed it.
    if (chosen)
        field->setText(ShortForm(*chosen));
    else if (exists)
        field->setText(ShortForm(current));
}

void TfrmMain::btnChocDoomDirSelectClick()
{
    chooseFolderInto(ui->edtChocDoomPath);
}

void TfrmMain::btnIWADPathSelectClick()
{
    chooseFolderInto(ui->edtIWADPath);
}

void TfrmMain::btnAddPWADPathClick()
{
    if (dialogs() == nullptr) return;
    // Changes only the list on the form; ProgConfig learns of the new directory when
    // takeCheckedFields next reads the list.
    if (const auto chosen = dialogs()->browseFolder(this, QStringLiteral("Select Directory"), QString()))
        ui->lstPWADSearch->addItem(ShortForm(*chosen));
}

void TfrmMain::btnDelPWADPathClick()
{
    const auto selected = ui->lstPWADSearch->selectedItems();
    if (selected.isEmpty()) return;
    // Deleting a QListWidgetItem also takes it out of its list, so no takeItem is needed.
    delete selected.first();
    // The list would select the next entry, which a second press would then remove as well.
    ui->lstPWADSearch->clearSelection();
}

void TfrmMain::chooseBackgroundColour(QWidget* control)
{
    if (dialogs() == nullptr) return;
    const auto chosen = dialogs()->chooseColor(this, ColourFromCode(ControlBackground(control), QPalette()));
    // Cancel gives no value and leaves the control as it is. A chosen colour shows at once, but is
    // written to the file only by Save.
    if (chosen && chosen->isValid()) SetControlBackground(control, CodeFromColour(*chosen));
}

void TfrmMain::chooseFont(QWidget* control)
{
    if (dialogs() == nullptr) return;
    const QColor colour = ColourFromCode(ControlFontColour(control), QPalette());
    if (const auto chosen = dialogs()->chooseFontWithColour(this, control->font(), colour)) {
        control->setFont(chosen->first);
        // The colour is set only if the user picked a different one, so choosing just a font
        // leaves the control's stored colour code untouched instead of converting it there and
        // back.
        if (chosen->second.isValid() && chosen->second != colour)
            SetControlFontColour(control, CodeFromColour(chosen->second));
    }
}

// The six handlers from here on only name the control. The three controls are those of the looks
// tables, so whatever is chosen here is kept by Save and restored at the next start.
void TfrmMain::btnDispColourClick()
{
    chooseBackgroundColour(ui->richedtDisplay);
}

void TfrmMain::btnDispFontClick()
{
    chooseFont(ui->richedtDisplay);
}

void TfrmMain::btnNickColourClick()
{
    chooseBackgroundColour(ui->lstNicknames);
}

void TfrmMain::btnNickFontClick()
{
    chooseFont(ui->lstNicknames);
}

void TfrmMain::btnTextBGColourClick()
{
    chooseBackgroundColour(ui->edtInput);
}

void TfrmMain::btnTextFontClick()
{
    chooseFont(ui->edtInput);
}
