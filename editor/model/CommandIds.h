/*
 * Fixed integer identifiers for every editor command, grouped by where the command lives: the
 * frame, the chart view, the chord bank, the audition and rhythm source switches, the bars, the
 * framework's edit and help commands, and the menus. The frame code reads several groups as
 * ranges. FrameCommands::run and FrameModel::state test an id against kWebFirst..kWebLast and
 * kBankFirst..kBankLast. FrameModel finds its audition knobs and rhythm sources by the distance
 * from a group's first id, so those ids must stay consecutive and inside their bounds.
 */
#pragma once
// The editor's command identifiers. They are the keys of the menus, the
// toolbar, the accelerators and the string table (prompt and tooltip of a
// command sit under its identifier). [any]

namespace ptx::editor::cmd {

// Frame: files, parameters, help.
inline constexpr int kAbout = 33000;
inline constexpr int kClearChart = 33001;
inline constexpr int kImportChart = 33002;
inline constexpr int kExportChart = 33003;
inline constexpr int kLoadSong = 33004;
inline constexpr int kSaveSong = 33005;
inline constexpr int kExportMidi = 33006;
inline constexpr int kDragMidi = 33007;
inline constexpr int kResetFactory = 33009;
inline constexpr int kSaveFactory = 33010;
inline constexpr int kResetUser = 33011;
inline constexpr int kSaveUser = 33012;
// FrameModel::helpContext maps each id from here through kInterfaceElements to 65545 plus its
// offset, so 33015 gives 65545 and 33020 gives 65550. The ids between them, which have no constant
// in this file, are mapped too.
inline constexpr int kTutorials = 33015;
inline constexpr int kInterfaceElements = 33020;
inline constexpr int kDemoSongs = 33021;
// Every id from here to kWebLast is a web command. FrameModel::webAddress reads string 57022 plus
// the offset, so 33022 reads 57022 and 33029 reads 57029.
inline constexpr int kWebFirst = 33022;
inline constexpr int kWebLast = 33029;
inline constexpr int kQuickGuide = 33030;
inline constexpr int kShortcuts = 33031;

// Chart view (40000..40100).
inline constexpr int kChartFirst = 40000;
inline constexpr int kChartLast = 40100;
inline constexpr int kSongLength = 40002;
inline constexpr int kSetDivision = 40003;
inline constexpr int kLayout = 40004;
inline constexpr int kInsertMeasures = 40005;
inline constexpr int kDeleteMeasures = 40006;
inline constexpr int kRenameUserChord = 40007;
inline constexpr int kMeasuresInStaff = 40008;
inline constexpr int kTranspose = 40009;
inline constexpr int kEnharmonic = 40010;
inline constexpr int kNoChord = 40011;
inline constexpr int kDeleteChord = 40012;
inline constexpr int kInsertPart = 40013;
inline constexpr int kInsertMeter = 40014;
inline constexpr int kDeletePart = 40015;
inline constexpr int kDeleteMeter = 40016;
inline constexpr int kSplitPattern = 40017;
inline constexpr int kSharps = 40018;
inline constexpr int kFlats = 40019;
inline constexpr int kChartAudition = 40024;
inline constexpr int kShowPositionNotes = 40025;
inline constexpr int kLockChart = 40027;
inline constexpr int kInstantPlayback = 40029;
inline constexpr int kSmoothToPartEnd = 40030;
inline constexpr int kSmoothToSongEnd = 40031;
inline constexpr int kSmoothInSelection = 40032;
inline constexpr int kRefreshVoicings = 40033;
inline constexpr int kEnharmonicRoot = 40041;
inline constexpr int kEnharmonicPosition = 40042;
inline constexpr int kEnharmonicBass = 40043;
inline constexpr int kPatternProperties = 40051;
inline constexpr int kRhythmLibrary = 40052;

// Chord bank (40151..40158).
inline constexpr int kBankFirst = 40151;
// FrameModel::state treats every id in kBankFirst..kBankLast as a chord bank command, 40156
// included, and enables them with the chord bank bar.
inline constexpr int kBankLast = 40158;
inline constexpr int kBankSortByRoot = 40151;
inline constexpr int kBankSortByType = 40152;
inline constexpr int kBankExport = 40153;
inline constexpr int kBankImport = 40154;
inline constexpr int kBankNew = 40155;
inline constexpr int kBankRename = 40157;
inline constexpr int kBankDelete = 40158;

// Audition options and rhythm sources.
inline constexpr int kAuditionMouse = 40160;
// The four audition ids must stay consecutive from kAuditionMouse, because FrameModel indexes its
// option knobs by command minus kAuditionMouse; 40161 gives the second knob.
inline constexpr int kAuditionArrows = 40161;
inline constexpr int kAuditionPlusMinus = 40162;
inline constexpr int kAuditionAuto = 40163;
// The offset from kSourcePluginAndTrack, 0 to 2, is the rhythm source stored in the engine and in
// the profile's RSType, so 40193 selects 2.
inline constexpr int kSourcePluginAndTrack = 40191;
inline constexpr int kSourcePluginOnly = 40192;
inline constexpr int kSourceTrackOnly = 40193;

// Bars.
inline constexpr int kBarFirst = 41800;
inline constexpr int kBarLast = 41810;
inline constexpr int kMenuBar = 41802;
inline constexpr int kKeyboardBar = 41803;
inline constexpr int kChordBankBar = 41804;
inline constexpr int kToolBar = 41805;
inline constexpr int kPatternBankBar = 41807;

// Edit and help commands of the framework.
inline constexpr int kEditDelete = 57632;
inline constexpr int kCopy = 57634;
inline constexpr int kCut = 57635;
inline constexpr int kPaste = 57637;
inline constexpr int kSelectAll = 57642;
inline constexpr int kUndo = 57643;
inline constexpr int kRedo = 57644;
inline constexpr int kHelpTopics = 57667;
inline constexpr int kContextHelp = 57669;
inline constexpr int kHelp = 57670;
inline constexpr int kNextPane = 57680;
inline constexpr int kPreviousPane = 57681;

// Menus and popups by resource.
inline constexpr int kMenuMain = 141;
inline constexpr int kMenuEnharmonic = 131;
inline constexpr int kMenuControlBars = 136;
inline constexpr int kMenuAudition = 139;
inline constexpr int kMenuPattern = 143;

} // namespace ptx::editor::cmd
