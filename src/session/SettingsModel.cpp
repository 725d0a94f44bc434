#include "session/SettingsModel.h"

#include "platform/GameSearch.h"
#include "platform/ProfileText.h"
#include "platform/ShortPath.h"

#include <algorithm>
#include <stdexcept>

namespace {

constexpr std::string_view Player = "Player_Information";
constexpr std::string_view Main = "Main";
constexpr std::string_view Paths = "Paths";
constexpr std::string_view RunOnly = ""; // kept for the run, never written

constexpr TApplies AtOnce = TApplies::AtOnce;
constexpr TApplies AtSave = TApplies::AtSave;

// A row's field: the model's member of that name.
// clang-format off
#define FIELD(name) +[](TSettings& s) -> auto& { return s.name; }
// clang-format on

// The first eight keys every copy of the program has always written, then keys of our own in Main,
// then the window and the looks. Save writes them in this order, and a key keeps its place in the
// file once written, so a file Save made reads in this order.
const TSettingRow kRows[] = {
    {Player, "Nickname", TTextValue{FIELD(ProgConfig.Nickname), ""}, AtSave, TSaveCheck::Nickname},
    {Player, "Alt_Nick", TTextValue{FIELD(ProgConfig.AltNick), ""}, AtSave, TSaveCheck::AltNick},
    // Save keeps the folder as typed in ProgConfig and writes its short form; Session Save keeps the
    // short form.
    {Paths, "ChocDoomPath", TFolderValue{FIELD(ProgConfig.ChocDoomPath), TFoundFolder::Game}, AtSave,
     TSaveCheck::ChocDoomPath},
    {Paths, "ChocDoomExe", TTextValue{FIELD(ProgConfig.ChocDoomExe), DefaultChocDoomExe}, AtSave,
     TSaveCheck::ChocDoomExe},
    {Paths, "IWADPath", TFolderValue{FIELD(ProgConfig.IWADPath), TFoundFolder::Iwads}, AtSave,
     TSaveCheck::IWADPath},
    // The ignore list as Save joins it; loading splits it into the session's IgnoreList.
    {Main, "Ignored_Users", TTextValue{FIELD(ProgConfig.IgnoredUsers), ""}, AtSave},
    // Carries the PWAD folders between the file and the list, which is PWADDirectories.
    {Paths, "PWADPath", TFolderListValue{FIELD(ProgConfig.PWADPath)}, AtSave},
    {Main, "Server", TServerIndexValue{}, AtOnce},
    {Main, "Server_List", TListValue{FIELD(ServerList), ';'}, AtOnce},
    // Without the key, the field's own text (the web site's address) stays.
    {Player, "Quit_Message", TTextValue{FIELD(QuitMessage), std::nullopt}, AtOnce},
    {Player, "Location", TTextValue{FIELD(ProgConfig.Location), ""}, AtSave},
    {Player, "Email", TTextValue{FIELD(ProgConfig.Email), ""}, AtSave},
    {Player, "WebURL", TTextValue{FIELD(ProgConfig.WebURL), ""}, AtSave},
    {Player, "Other_Info", TTextValue{FIELD(ProgConfig.OtherInfo), ""}, AtSave},
    {Main, "Lock_Window_Size", TFlagValue{FIELD(LockWindowSize), false}, AtOnce},
    {Main, "Lock_Window_Position", TFlagValue{FIELD(LockWindowPosition), false}, AtOnce},
    {Main, "Flash_On_Game", TFlagValue{FIELD(FlashOnGame), false}, AtOnce},
    {Main, "Beep_On_Game", TFlagValue{FIELD(BeepOnGame), false}, AtOnce},
    {Main, "MinToTray", TFlagValue{FIELD(MinToTray), false}, AtOnce},
    // Keys of our own, beside the ones every copy of the program has always written.
    {Main, "Use_Doom191_Demo", TFlagValue{FIELD(UseDoom191Demo), false}, AtOnce},
    {Main, "Map_Game_Port", TFlagValue{FIELD(MapGamePort), true}, AtOnce},
    {Main, "Ping_Listed_Games", TFlagValue{FIELD(PingListedGames), true}, AtOnce},
    {Main, "Alert_On_Highlight", TFlagValue{FIELD(AlertOnHighlight), true}, AtOnce},
    {Main, "Chat_Log", TFlagValue{FIELD(ChatLog), false}, AtOnce},
    // Without a usable key, the box's own count stays; one outside what the box offers is brought
    // inside it.
    {Main, "Chat_Lines", TNumberValue{FIELD(ChatLines), std::nullopt}, AtOnce},
    {Main, "Account_Name", TTextValue{FIELD(Connection.AccountName), ""}, AtSave},
    {Main, "TLS_CA_File", TTextValue{FIELD(Connection.TlsCaFile), ""}, AtSave},
    // Window_PosX holds the top edge and Window_PosY the left edge, in reading and writing alike, as
    // every copy of the program has them. Save takes the window's bounds at that moment. Without a
    // key the locks use defaults of their own, one set at start and another on resize (LockedBounds).
    {Main, "Window_PosX", TBoundValue{FIELD(Window.Top)}, AtSave},
    {Main, "Window_PosY", TBoundValue{FIELD(Window.Left)}, AtSave},
    {Main, "Window_Width", TBoundValue{FIELD(Window.Width)}, AtSave},
    {Main, "Window_Height", TBoundValue{FIELD(Window.Height)}, AtSave},
    // A missing key gives white and black, while a first start keeps the controls' system colours
    // (Save then writes those, as negative numbers). A size of zero or less keeps the form's.
    {Main, "Disp_Background_Colour", TNumberValue{FIELD(Display.Background), 16777215}, AtOnce},
    {Main, "Disp_Font_Name", TTextValue{FIELD(Display.FontName), "MS Sans Serif"}, AtOnce},
    {Main, "Disp_Font_Size", TNumberValue{FIELD(Display.FontSize), 8, true}, AtOnce},
    {Main, "Disp_Font_Colour", TNumberValue{FIELD(Display.FontColour), 0}, AtOnce},
    {Main, "Nick_Background_Colour", TNumberValue{FIELD(Nicknames.Background), 16777215}, AtOnce},
    {Main, "Nick_Font_Name", TTextValue{FIELD(Nicknames.FontName), "MS Sans Serif"}, AtOnce},
    {Main, "Nick_Font_Size", TNumberValue{FIELD(Nicknames.FontSize), 8, true}, AtOnce},
    {Main, "Nick_Font_Colour", TNumberValue{FIELD(Nicknames.FontColour), 0}, AtOnce},
    {Main, "Input_Background_Colour", TNumberValue{FIELD(Input.Background), 16777215}, AtOnce},
    {Main, "Input_Font_Name", TTextValue{FIELD(Input.FontName), "MS Sans Serif"}, AtOnce},
    {Main, "Input_Font_Size", TNumberValue{FIELD(Input.FontSize), 8, true}, AtOnce},
    {Main, "Input_Font_Colour", TNumberValue{FIELD(Input.FontColour), 0}, AtOnce},
    // The demo recording options: for the next game only, never in the file.
    {RunOnly, "Client demo", TFlagValue{FIELD(ClientDemo.Record), false}, AtOnce},
    {RunOnly, "Client demo file", TTextValue{FIELD(ClientDemo.FileName), ""}, AtOnce},
    {RunOnly, "Host demo", TFlagValue{FIELD(HostDemo.Record), false}, AtOnce},
    {RunOnly, "Host demo file", TTextValue{FIELD(HostDemo.FileName), ""}, AtOnce},
};

#undef FIELD

// Reads over the whole text at once, with the file's rules: a missing key or an unreadable number
// gives the default.
struct Reader {
    std::string_view text;
    const TSettingRow& row;

    std::optional<std::string> string() const { return ProfileText::Read(text, row.Section, row.Key); }
    std::optional<std::int32_t> number() const
    {
        const auto value = string();
        return value ? ProfileText::ParseInteger(*value) : std::nullopt;
    }
};

// The PWAD folders: the whole value first, as one path (the program folder given as the default, or
// one folder written unquoted, may hold a blank that would cut it as a list); otherwise each folder
// on its own, so that every one of several survives a restart, and one that is gone drops out
// instead of leaving an empty entry.
std::string LoadFolderList(const std::string& stored)
{
    if (std::string whole = ShortPath(stored); !whole.empty()) return ListToText({whole}, ';');
    TStringList folders;
    for (const std::string& entry : TextToList(stored, ';')) {
        std::string shortForm = ShortPath(entry);
        if (!shortForm.empty()) folders.push_back(std::move(shortForm));
    }
    return ListToText(folders, ';');
}

void Load(const Reader& r, TSettings& s, const TSettingsPlaces& places)
{
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, TTextValue>) {
                if (auto value = r.string())
                    v.Field(s) = std::move(*value);
                else if (v.Default)
                    v.Field(s) = std::string(*v.Default);
            } else if constexpr (std::is_same_v<V, TNumberValue>) {
                const std::optional<std::int32_t> value = r.number();
                const std::optional<std::int32_t> taken = value ? value : v.Default;
                if (taken && (!v.PositiveOnly || *taken > 0)) v.Field(s) = *taken;
            } else if constexpr (std::is_same_v<V, TFlagValue>) {
                v.Field(s) = r.number().value_or(v.Default ? 1 : 0) != 0;
            } else if constexpr (std::is_same_v<V, TFolderValue>) {
                std::optional<std::string> value = r.string();
                if (!value) {
                    const FoundGame& found = places.foundGame();
                    const std::string& folder =
                        v.Default == TFoundFolder::Game ? found.programFolder : found.iwadFolder;
                    value = folder.empty() ? places.programFolder : folder;
                }
                v.Field(s) = ShortPath(*value);
            } else if constexpr (std::is_same_v<V, TFolderListValue>) {
                v.Field(s) = LoadFolderList(r.string().value_or(places.downloadFolder));
            } else if constexpr (std::is_same_v<V, TListValue>) {
                v.Field(s) = TextToList(r.string().value_or(""), v.Separator);
            } else if constexpr (std::is_same_v<V, TBoundValue>) {
                v.Field(s) = r.number();
            } else if constexpr (std::is_same_v<V, TServerIndexValue>) {
                s.ProgConfig.ServerIndex = r.number().value_or(0);
                s.SelectedServer = s.ProgConfig.ServerIndex;
            }
        },
        r.row.Value);
}

std::string Saved(const TSettingRow& row, TSettings& s)
{
    return std::visit(
        [&](const auto& v) -> std::string {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, TTextValue> || std::is_same_v<V, TFolderListValue>)
                return v.Field(s);
            else if constexpr (std::is_same_v<V, TNumberValue>)
                return std::to_string(v.Field(s));
            else if constexpr (std::is_same_v<V, TFlagValue>)
                return v.Field(s) ? "1" : "0";
            else if constexpr (std::is_same_v<V, TFolderValue>)
                return ShortPath(v.Field(s));
            else if constexpr (std::is_same_v<V, TListValue>)
                return ListToText(v.Field(s), v.Separator);
            else if constexpr (std::is_same_v<V, TBoundValue>)
                return std::to_string(v.Field(s).value_or(0));
            else
                return std::to_string(s.SelectedServer);
        },
        row.Value);
}

} // namespace

std::span<const TSettingRow> SettingRows()
{
    return kRows;
}

const TSettingRow& SettingRow(std::string_view key)
{
    const auto it = std::find_if(std::begin(kRows), std::end(kRows),
                                 [key](const TSettingRow& row) { return row.Key == key; });
    if (it == std::end(kRows)) throw std::logic_error("no setting " + std::string(key));
    return *it;
}

TSettings LoadSettings(std::string_view iniText, const TSettings& builtIn, const TSettingsPlaces& places)
{
    TSettings s = builtIn;
    for (const TSettingRow& row : kRows)
        if (!row.Section.empty()) Load(Reader{iniText, row}, s, places);
    return s;
}

std::vector<TProfileWrite> SettingsWrites(const TSettings& settings, TSaveCheck before, TSaveCheck passed)
{
    // The fields are reached through functions that take the model to change; nothing here does.
    TSettings s = settings;
    std::vector<TProfileWrite> writes;
    for (const TSettingRow& row : kRows)
        if (!row.Section.empty() && row.WrittenAfter > before && row.WrittenAfter <= passed)
            writes.push_back({row.Section, row.Key, Saved(row, s)});
    return writes;
}

TLockedBounds LockedBounds(const TSettings& s, TLockMoment moment)
{
    const bool start = moment == TLockMoment::AtStart;
    TLockedBounds bounds;
    if (s.LockWindowPosition)
        bounds.leftTop = {s.Window.Left.value_or(start ? 328 : 295),
                          s.Window.Top.value_or(start ? 137 : 161)};
    if (s.LockWindowSize)
        bounds.size = {s.Window.Width.value_or(start ? 734 : 1000),
                       s.Window.Height.value_or(start ? 712 : 752)};
    return bounds;
}
