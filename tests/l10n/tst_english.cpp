/*
 * Checks the English message catalogue from several sides: the full key list and its order, the
 * exact text of each key that takes no arguments, a looser shape check for the keys in
 * kOwnWording, the typed getters, the messages built from arguments, and the texts for link states
 * and link issues. initTestCase loads the English locale once, and every later slot reads the
 * texts through S::current(), so all tests depend on that load happening first. Each data-driven
 * test is a _data slot that builds named rows, paired with a slot that fetches the columns and
 * compares them. QtTest calls the _data slot first and then runs the test once for each row, so a
 * failure names the exact key or case. kAllKeys fixes the order in which the catalogue must report
 * its keys.
 */
#include "l10n/link_texts.h"
#include "l10n/message_lookup.h"
#include "l10n/s.h"

#include <QTest>

using namespace stagora;

// QTest::addColumn and QFETCH store values in QVariant, so LinkStatus and LinkIssue must be
// declared as metatypes before statusTexts_data and issueTexts_data can use them as column types.
// Without these two lines those slots would not compile.
Q_DECLARE_METATYPE(stagora::LinkStatus)
Q_DECLARE_METATYPE(stagora::LinkIssue)

namespace {

// Every message key in catalogue order, by the area where its text is shown.
const char16_t *const kAllKeys[] = {
    // Common words and actions
    u"add", u"back", u"cancel", u"change", u"close", u"delete", u"done", u"edit", u"retry", u"save", u"select",
    u"settings", u"key", u"note", u"divider", u"songs", u"sets", u"folders", u"date", u"preview",
    // Entry screen, header and status line
    u"entryWelcomeTitle", u"entryWelcomeBody", u"entryPhoneTitle", u"entryPhoneBody", u"entryCloudTitle",
    u"entryCloudBody", u"connectDevice", u"signIn", u"openingAccount", u"cloud", u"cloudAccount", u"cloudSyncing",
    u"connectedPhone", u"connectedTablet", u"deviceConnection", u"switchToDarkTheme", u"switchToLightTheme",
    u"language", u"systemLanguage", u"libraryStats", u"phoneDataReadOnly", u"phoneLibrary", u"waitingForDevice",
    u"waitingForPhones", u"connecting", u"backingUpAndTransferringLibrary", u"pairNewDevice", u"resizeLeftPanel",
    u"privacyPolicy", u"termsOfUse",
    // Sidebar lists, search and sorting
    u"allSets", u"allSongs", u"searchHint", u"searchSongOrArtistHint", u"clearSearch", u"changeSearchOrAddSong",
    u"noSongFound", u"countSongs", u"countSets", u"countFolders", u"sortDefault", u"sortCustom", u"sortSongAz",
    u"sortSongZa", u"sortArtistAz", u"sortArtistZa", u"sortSetNameAz", u"sortSetNameZa", u"sortSongCountAsc",
    u"sortSongCountDesc", u"addSong", u"addSet", u"addSetTooltip", u"addFolder", u"addFolderTooltip",
    u"addNoteOrDivider", u"addSongsToSet", u"tapToAddSong", u"noSongsAdded",
    // Songs, sets, folders and set entries
    u"songActions", u"createNewSong", u"createNewSongDescription", u"addFromWeb", u"addFromWebDescription",
    u"importFromFile", u"importFileFormats", u"duplicateSong", u"duplicateSongDescription", u"copySuffix",
    u"deleteSong", u"deleteSongConfirmTitle", u"deleteSongFromDeviceAndContainingSetsMessage",
    u"removeFromRepertoireAndSets", u"removeFromSet", u"songKeptInRepertoire", u"enterSongTitle", u"untitled",
    u"setActions", u"editSet", u"editSetDesc", u"copySet", u"duplicateSetDesc", u"copyNameSuffix", u"deleteSet",
    u"deleteSetKeepSongsDescription", u"deleteSetConfirmTitle", u"deleteSetMessage", u"shareSet", u"shareSetDesc",
    u"setName", u"setNameHint", u"setDescriptionTitle", u"setDescriptionHint", u"pickDate", u"untitledSet",
    u"songsInSetCount", u"addNote", u"addDivider", u"addDividerHint", u"addStageNoteToSet", u"addToSet",
    u"titleOptional", u"editNoteDescription", u"editDividerDescription", u"removeElementFromSetDescription",
    u"folderActions", u"editFolder", u"editFolderDescription", u"deleteFolderDescription", u"deleteFolderConfirmTitle",
    u"deleteFolderMessage", u"folderName", u"folderNameEmptyError", u"selectSetsWithCount", u"searchSet",
    u"noSetsFound", u"totalSongs",
    // Unsaved songs and kept drafts
    u"songNotSavedTitle", u"songNotSavedWhatToDo", u"switchingWithoutSavingNewSong", u"saveAndContinue",
    u"continueWithoutSaving", u"backToEditing", u"quitWithoutSaving", u"unsavedSong", u"unsavedDraftWillBeLost",
    u"replaceDraftConfirmTitle", u"replaceDraftConfirmMessage", u"sourceFile", u"sourceWeb", u"keptDrafts",
    u"keptDraftsEmpty", u"keptDraftsInfo", u"deleteDraft", u"restore", u"restoreAll", u"draftSameAsLibrary",
    u"draftSongChanged", u"draftSongMissing", u"songsRestored", u"draftBackupFailed",
    // Import, export and sharing
    u"importFile", u"exportBackup", u"importExportEyebrow", u"importExportInfo", u"importFailed", u"backupImported",
    u"backupNothingNew", u"songFiles", u"noSongsInSelectedFiles", u"addSongsConfirmTitle", u"songsAdded",
    u"chooseExportFormat", u"cantavoSetFileFormat", u"cantavoSetFileFormatDescription", u"cantavoImporterNotesWarning",
    u"shareSongList", u"songListFormatDescription", u"standaloneHtmlFormat", u"standaloneHtmlFormatDescription",
    u"textFilesFormat", u"textFilesFormatDescription", u"fileSaved", u"exportFailed", u"exportTotal", u"exportTuning",
    u"setlistHeaderSong", u"setlistHeaderTime", u"setlistHeaderTimeSignature", u"setlistHeaderAlbum",
    u"setlistHeaderYear", u"setlistHeaderGenre", u"mediaNeedsFileSpace", u"mediaNeedsNewerPhoneApp",
    u"mediaSongPlaceholder",
    // Settings and appearance
    u"appearanceEyebrow", u"appTheme", u"themeSystem", u"themeLight", u"themeDark", u"cloudOn", u"cantavoCloudAccount",
    u"deviceConnectionTileDescription", u"workspaceInfo", u"workspaceInfoText", u"workspace", u"connectedDeviceEyebrow",
    u"cantavoDeviceManagement", u"contentManagedWhileConnectedNotice", u"connectFromDeviceConnectionSection",
    u"localDataFileEyebrow", u"copyFilePath", u"filePathCopied", u"previewMetricsFromDevice", u"mediaStorageTitle",
    u"mediaStorageUsage", u"mediaStorageBreakdown", u"mediaStorageFull", u"viewPreferencesReadFailed",
    u"viewPreferencesSaveFailed",
    // Song view, editor and display settings
    u"selectASongTitle", u"selectASongMessage", u"newSong", u"songName", u"artistName", u"noArtist", u"untitledShort",
    u"lyricsAndChordsHint", u"lyricsAndChordsWillAppearHere", u"draftNotSavedYet", u"savingEllipsis", u"savedToDevice",
    u"saveProblem", u"nothingToChangeHere", u"workPanelsClosedTitle", u"workPanelsClosedMessage", u"songSettings",
    u"showSongSettings", u"hideSongSettings", u"selectSongToSeeSettings", u"selectPreviewDevice",
    u"waitingForDeviceScreenInfo", u"landscape", u"darkLight", u"shareTitle", u"fontFamily", u"fontSize",
    u"lineSpacing", u"hideLyrics", u"highlightChord", u"displayChordKey", u"displayChordStyle", u"displayOff",
    u"displayReferenceKey", u"nashvilleNumberSystemTitle", u"nashvilleMinorReferanceTitle", u"nashvilleMinorTonic",
    u"nashvilleRelativeMajor", u"pedalNextSong", u"pedalPrevSong", u"mediaDesktopInfo", u"mediaFileMissing",
    u"mediaOpenFailed",
    // Phone link and pairing
    u"startLink", u"disconnect", u"forget", u"connected", u"connectedLiveEditing", u"pairedDevices", u"pairedOnDate",
    u"linkOffTitle", u"linkOffBody", u"localNetwork", u"localNetworkNotice", u"cantavoPairingQrCode",
    u"qrCodeSingleUseNotice", u"pairStepOpen", u"pairStepScan", u"pairStepSettings", u"noLocalIpv4Address",
    u"closeCloudAndConnectPhone", u"cloudAccountOpenWarning", u"connectionStartFailedSavePending",
    u"connectionInfoSaveFailed", u"pairingInfoReadFailed", u"linkStatusIdle", u"linkStatusWaiting",
    u"linkStatusConnected", u"linkStatusPhoneSaving", u"linkStatusPhoneBusy", u"linkStatusAway",
    u"linkStatusAwayWithEdits", u"linkStatusDropped", u"linkStatusSendingKept", u"linkIssueConnectionLost",
    u"linkIssuePhoneDidNotReturn", u"linkIssueMergeFailed", u"linkIssueConflict", u"linkIssueSetLocked",
    u"linkIssueKeptEditsNotApplicable", u"linkIssuePhoneFailed", u"linkIssueNoAcknowledgement",
    u"linkIssueClosedDraftKept", u"linkIssuePhoneDisconnected", u"linkIssuePhoneForgotDesktop",
    // Cloud account and sync
    u"cantavoAccount", u"signInWithCantavoAccount", u"notSignedInToCantavo", u"openingCantavoAccount",
    u"editLibraryFromCloud", u"librarySyncingWithCloud", u"emailLabel", u"password", u"forgotPassword",
    u"enterEmailAndPassword", u"enterEmailFirst", u"passwordResetLinkSent", u"resetEmailSendFailed",
    u"wrongEmailOrPassword", u"tooManyAttempts", u"signInFailed", u"serverUnreachable", u"serverSentNoSessionKey",
    u"cloudUnavailableInBuild", u"cloudWorkspaceOpenFailed", u"sessionExpired", u"sessionInvalidOrRemoved", u"signOut",
    u"signOutConfirmTitle", u"signOutMessage", u"signOutUnsyncedMessage", u"savePendingEditsFirst", u"syncNow",
    u"syncingWithCloud", u"cloudNotSyncedYet", u"cloudSyncedAt", u"cloudSyncFailed", u"cloudSyncFailedWithCode",
    u"cloudContentChangedConflict", u"setHasDuplicateSongsPhoneOnly", u"mediaSyncStoppedTitle",
    u"mediaSyncStoppedMessage", u"previewDeviceHint", u"deviceAndroidPhone", u"deviceAndroidTablet",
    // Web import
    u"mySites", u"addSite", u"siteAddress", u"nameOptional", u"enterValidSiteAddress", u"addChordSitesIntro",
    u"openSiteFromLeft", u"openSiteFromLeftList", u"supportedSitesNotice", u"licenseWarning", u"importRightsNotice",
    u"forward", u"reload", u"hide", u"remove", u"songDetected", u"keyWithValue", u"chordsAligned", u"importToEditor",
    u"importSelection", u"noSongOnPageNotice", u"selectLyricsFirstNotice", u"importLinkExpired", u"importLinkFailed",
    u"importLinkWaitingConnection",
    // Update offer
    u"deskUpdateTitle", u"deskUpdateYourVersion", u"deskUpdateNotesDefault", u"deskUpdateRequired",
    u"deskUpdateDownload", u"deskUpdateOpenStore", u"deskUpdateLater", u"deskUpdateSkip",
    // Keys that no screen shows
    u"changeSearchOrCreateWithPlus", u"connectDeviceIntro", u"connectCantavoDevice", u"deleteConfirmMessage",
    u"deleteSelectedSongs", u"deleteSelectedSongsMessage", u"deleteSetDesc", u"deleteSongFromDeviceAndSetsMessage",
    u"documentThemeAllSongs", u"embeddedBrowserUnsupported", u"folderUnit", u"followApp", u"licenses",
    u"localFileOpenFailed", u"localSaveUpToDate", u"cantavoConnectionTitle", u"ok", u"openWithCantavoAccount",
    u"pairedPhoneAutoConnectNotice", u"pairingInstructions", u"saveFailedCheckPermissions", u"selectSongTitle",
    u"selectedCount", u"setActionsQuestion", u"songUnit", u"sortNameAz", u"sortNameZa", u"sortNumberAscending",
    u"sortNumberDescending", u"sortRecentlyEdited", u"tabletPreview", u"undo", u"webView2Missing",
    u"workspaceSafetyNotice", u"workspaceTileDescription"};

// Keys whose English wording is ours; they only need a text.
const char16_t *const kOwnWording[] = {u"changeSearchOrCreateWithPlus",
                                       u"connectDeviceIntro",
                                       u"connectCantavoDevice",
                                       u"deleteSelectedSongs",
                                       u"deleteSelectedSongsMessage",
                                       u"deleteSetDesc",
                                       u"documentThemeAllSongs",
                                       u"embeddedBrowserUnsupported",
                                       u"folderUnit",
                                       u"followApp",
                                       u"licenses",
                                       u"localFileOpenFailed",
                                       u"localSaveUpToDate",
                                       u"cantavoConnectionTitle",
                                       u"ok",
                                       u"openWithCantavoAccount",
                                       u"pairedPhoneAutoConnectNotice",
                                       u"pairingInstructions",
                                       u"saveFailedCheckPermissions",
                                       u"selectSongTitle",
                                       u"setActionsQuestion",
                                       u"songUnit",
                                       u"sortNameAz",
                                       u"sortNameZa",
                                       u"sortNumberAscending",
                                       u"sortNumberDescending",
                                       u"sortRecentlyEdited",
                                       u"tabletPreview",
                                       u"undo",
                                       u"webView2Missing",
                                       u"workspaceSafetyNotice",
                                       u"workspaceTileDescription",
                                       u"workspaceInfoText",
                                       u"contentManagedWhileConnectedNotice",
                                       u"sessionInvalidOrRemoved",
                                       u"signOutMessage"};

QString text(const char16_t *s)
{
    // With no length given, fromUtf16 reads up to the terminating zero. Every char16_t literal
    // ends in one, so each whole literal is converted, including literals joined from several
    // adjacent pieces.
    return QString::fromUtf16(s);
}

} // namespace

// QtTest runs the private slots in declaration order: initTestCase first, then each test. For a
// slot X that has an X_data partner, the data slot runs before X and X then runs once for each row
// it added.
class TestEnglish : public QObject {
    Q_OBJECT
private slots:
    // Runs once before any other slot. It is where the English catalogue is loaded, and the later
    // slots rely on it.
    void initTestCase();
    // Checks that the catalogue's key names match kAllKeys exactly, in order, and that English has
    // a text for every index.
    void keySet();
    void plainTexts_data();
    void plainTexts();
    // Checks wording that has no fixed expected text. Each value only has to be non-empty and
    // carry no outer whitespace.
    void ownWording();
    // Checks a sample of typed getters against string lookups of their keys, so a getter wired to
    // the wrong key fails.
    void typedMembers();
    // Builds the argument-taking messages while the rows are created. The paired slot then only
    // compares the finished strings.
    void argumentMessages_data();
    void argumentMessages();
    void statusTexts_data();
    void statusTexts();
    void issueTexts_data();
    void issueTexts();
};

// Loading here, and not in each test function, means every row reads the same S::current()
// instance with the English texts already in place.
void TestEnglish::initTestCase()
{
    // The locale is named by its bare language code. keySet later asks findExactMessageTable for
    // the same "en" code, so both slots refer to the same table.
    S::load(Locale(QStringLiteral("en")));
}

// Compares two whole lists, so any added, removed, duplicated or reordered key fails the first
// QCOMPARE. The loop after it then checks the English table entry by entry.
void TestEnglish::keySet()
{
    // Collects the expected names from kAllKeys in source order, converting each UTF-16 literal
    // into a QString.
    QStringList expected;
    for (const char16_t *key : kAllKeys)
        expected.append(text(key));
    // Collects the names in the order messageKeys() yields its MessageKeySpec entries. That order
    // is what gets compared, not just which names are present.
    QStringList actual;
    for (const MessageKeySpec &spec : messageKeys())
        actual.append(spec.name);
    // A QStringList compare fails on a size difference or at the first index where the names
    // differ. A key added to the catalogue therefore has to be added to kAllKeys at the same
    // position for this to pass.
    QCOMPARE(actual, expected);

    // Every key has its English text, so no lookup ever comes back empty.
    const auto english = findExactMessageTable(QStringLiteral("en"));
    // Uses the returned table as a pointer-like value. If no exact "en" table exists, the test
    // stops here before the loop below dereferences it.
    QVERIFY(english);
    // Indexes the table by position in catalogue order. Index i is the i-th name in actual, which
    // equals kAllKeys after the compare above. The int cast matches the qsizetype size to the int
    // counter. On failure, QVERIFY2 prints the key name for that index.
    for (int i = 0; i < int(actual.size()); ++i)
        QVERIFY2(english->find(i), qPrintable(actual[i]));
}

// Produces one row per key whose English text contains no arguments. The key doubles as the row
// name, so a failing row reports the key it checked.
void TestEnglish::plainTexts_data()
{
    // The key column holds the lookup string that plainTexts passes to message().
    QTest::addColumn<QString>("key");
    // The expected column holds the exact text, including punctuation, case and leading or
    // trailing spaces.
    QTest::addColumn<QString>("expected");
    // Takes the key as a plain char string because QTest::newRow needs a const char* tag. The same
    // string becomes the key column through fromLatin1, which is enough because every key here is
    // ASCII.
    auto row = [](const char *key, const char16_t *expected) {
        // Pushes the two column values in the same order as the addColumn calls above. Swapping
        // them would mismatch the QFETCH types in plainTexts.
        QTest::newRow(key) << QString::fromLatin1(key) << text(expected);
    };
    // Keys built from arguments, such as counts, names or codes, have no row here and are covered
    // in argumentMessages_data. enterValidSiteAddress and the kOwnWording keys are only checked
    // for shape in ownWording.
    row("add", u"Add");
    row("back", u"Back");
    row("cancel", u"Cancel");
    row("change", u"Change");
    row("close", u"Close");
    row("delete", u"Delete");
    row("done", u"Done");
    row("edit", u"Edit");
    // The expected text differs from the key name ("retry" gives "Try again"). The row therefore
    // shows that the lookup goes by key, not by matching the key's own word.
    row("retry", u"Try again");
    row("save", u"Save");
    row("select", u"Select");
    row("settings", u"Settings");
    row("key", u"Key");
    row("note", u"Note");
    row("divider", u"Divider");
    row("songs", u"Songs");
    row("sets", u"Sets");
    row("folders", u"Folders");
    row("date", u"Date");
    row("preview", u"Preview");
    // Every row compares the whole string exactly, so even a changed product wording in a title
    // fails here.
    row("entryWelcomeTitle", u"Welcome to Cantavo Dudo");
    row("entryWelcomeBody",
        u"Edit your Cantavo library on the big screen: songs, sets and folders. Choose how to start.");
    row("entryPhoneTitle", u"Connect your phone");
    // Adjacent u"" literals are joined at compile time into one string. The space before the join
    // is part of the expected text, and dropping it would fuse two words.
    row("entryPhoneBody", u"Pair Cantavo on your phone once with a QR code. Changes reach the phone instantly over "
                          u"Wi\u2011Fi, and it reconnects by itself next time.");
    row("entryCloudTitle", u"Open with your Cantavo account");
    row("entryCloudBody",
        u"Edit your cloud library directly, no phone needed. Changes reach your phone on its next sync.");
    row("connectDevice", u"Connect device");
    row("signIn", u"Sign in");
    row("openingAccount", u"Opening your account\u2026");
    row("cloud", u"Cloud");
    row("cloudAccount", u"Cloud account");
    row("cloudSyncing", u"Cloud \u00B7 syncing");
    row("connectedPhone", u"Connected phone");
    row("connectedTablet", u"Connected tablet");
    row("deviceConnection", u"Device connection");
    row("switchToDarkTheme", u"Switch to dark theme");
    row("switchToLightTheme", u"Switch to light theme");
    row("language", u"Language");
    row("systemLanguage", u"System language");
    row("phoneDataReadOnly", u"Phone data \u00B7 read-only");
    row("phoneLibrary", u"Phone library");
    row("waitingForDevice", u"Waiting\u2026");
    row("connecting", u"Connecting\u2026");
    row("backingUpAndTransferringLibrary", u"Creating a safety backup on the phone and transferring the library.");
    row("pairNewDevice", u"Pair a new device");
    row("resizeLeftPanel", u"Resize left panel");
    row("privacyPolicy", u"Privacy Policy");
    row("termsOfUse", u"Terms of Use");
    row("allSets", u"All Sets");
    row("allSongs", u"All Songs");
    row("searchHint", u"Search\u2026");
    row("searchSongOrArtistHint", u"Search song or artist\u2026");
    row("clearSearch", u"Clear search");
    row("changeSearchOrAddSong", u"Change your search or add a new song.");
    row("noSongFound", u"No songs found");
    row("sortDefault", u"Default");
    row("sortCustom", u"Custom");
    row("sortSongAz", u"Song A\u2013Z");
    row("sortSongZa", u"Song Z\u2013A");
    row("sortArtistAz", u"Artist A\u2013Z");
    row("sortArtistZa", u"Artist Z\u2013A");
    row("sortSetNameAz", u"Set Name A\u2013Z");
    row("sortSetNameZa", u"Set Name Z\u2013A");
    row("sortSongCountAsc", u"Song Count Ascending");
    row("sortSongCountDesc", u"Song Count Descending");
    row("addSong", u"Add song");
    row("addSet", u"Add Set");
    row("addSetTooltip", u"Add set");
    row("addFolder", u"Add Folder");
    row("addFolderTooltip", u"Add folder");
    row("addNoteOrDivider", u"Add note / divider");
    row("addSongsToSet", u"Add songs to set");
    // The quotes around the plus sign are escaped ASCII double quotes, not typographic ones. The
    // expected text and the catalogue must agree on which quote character is used.
    row("tapToAddSong", u"Tap the \"+\" icon to add a song to your set");
    row("noSongsAdded", u"No songs added");
    row("songActions", u"Song actions");
    row("createNewSong", u"Create new song");
    row("createNewSongDescription", u"Open a blank song in the editor.");
    row("addFromWeb", u"Add from the web");
    row("addFromWebDescription", u"Find and import songs from chord sites.");
    row("importFromFile", u"Import from file");
    row("importFileFormats", u"TXT, ChordPro, ZIP or Word (.docx).");
    row("duplicateSong", u"Make a copy");
    row("duplicateSongDescription", u"Makes a copy of this song.");
    // The expected text starts with a space. QCOMPARE checks that space too, so trimming the
    // stored text would fail this row.
    row("copySuffix", u" (copy)");
    row("deleteSong", u"Delete song");
    row("deleteSongConfirmTitle", u"Delete song?");
    row("removeFromRepertoireAndSets", u"Remove from the repertoire and sets.");
    row("removeFromSet", u"Remove from set");
    row("songKeptInRepertoire", u"The song stays in the repertoire.");
    row("enterSongTitle", u"Enter a song title.");
    // "untitled" and "untitledShort" are separate keys with different texts, "Untitled song" and
    // "Untitled". Each is checked on its own row.
    row("untitled", u"Untitled song");
    row("setActions", u"Set actions");
    row("editSet", u"Edit Set");
    row("editSetDesc", u"Update set information.");
    row("copySet", u"Copy Set");
    row("duplicateSetDesc", u"Create a copy of this set.");
    row("deleteSet", u"Delete Set");
    row("deleteSetKeepSongsDescription", u"Remove the set and keep its songs.");
    row("deleteSetConfirmTitle", u"Delete set?");
    row("deleteSetMessage", u"The set is removed from all folders. Songs in the repertoire are kept.");
    row("shareSet", u"Share Set");
    row("shareSetDesc", u"Export or share the set.");
    row("setName", u"Set Name");
    row("setNameHint", u"Sample Concert");
    row("setDescriptionTitle", u"Description");
    row("setDescriptionHint", u"Set description");
    row("pickDate", u"Select date");
    row("untitledSet", u"Untitled set");
    row("addNote", u"Add note");
    row("addDivider", u"Add divider");
    row("addDividerHint", u"Separate sections.");
    row("addStageNoteToSet", u"Add a stage note to the set.");
    row("addToSet", u"Add to set");
    row("titleOptional", u"Title (optional)");
    row("editNoteDescription", u"Change the note's text.");
    row("editDividerDescription", u"Change the divider's label.");
    row("removeElementFromSetDescription", u"Removed from this set only.");
    row("folderActions", u"Folder actions");
    row("editFolder", u"Edit Folder");
    row("editFolderDescription", u"Edit the folder name and its sets.");
    row("deleteFolderDescription", u"Remove the folder while keeping its sets.");
    row("deleteFolderConfirmTitle", u"Delete folder?");
    row("deleteFolderMessage",
        u"Only the folder and its memberships are removed. Sets, other folders and songs are kept.");
    row("folderName", u"Folder Name");
    row("folderNameEmptyError", u"Folder name can't be empty.");
    row("searchSet", u"Search sets\u2026");
    row("noSetsFound", u"No sets found.");
    row("songNotSavedTitle", u"Song not saved");
    row("switchingWithoutSavingNewSong", u"You're switching to another song without saving the new one.");
    row("saveAndContinue", u"Save and continue");
    row("continueWithoutSaving", u"Continue without saving");
    row("backToEditing", u"Back to editing");
    row("quitWithoutSaving", u"Quit without saving");
    row("unsavedSong", u"Unsaved song");
    row("unsavedDraftWillBeLost", u"Your draft hasn't been saved yet. If you close the app, this draft will be lost.");
    row("replaceDraftConfirmTitle", u"Replace draft?");
    row("sourceFile", u"a file");
    row("sourceWeb", u"the web");
    row("keptDrafts", u"Kept drafts");
    row("keptDraftsEmpty", u"No kept drafts.");
    row("keptDraftsInfo",
        u"Edits that couldn\u2019t reach the phone or the cloud (for example because the same song changed there too) "
        u"are kept here. Only songs that differ from your library are listed; restore the ones you want.");
    row("deleteDraft", u"Delete draft");
    row("restore", u"Restore");
    row("restoreAll", u"Restore all");
    row("draftSameAsLibrary", u"The songs in this draft match your library; you can delete it.");
    row("draftSongChanged", u"Differs from library");
    row("draftSongMissing", u"Not in library");
    row("draftBackupFailed", u"Couldn't back up the draft. Check disk space.");
    row("importFile", u"Import file");
    row("exportBackup", u"Export backup");
    // The eyebrow texts are expected in upper case exactly as stored. message() is compared
    // directly, with no case change applied before the comparison.
    row("importExportEyebrow", u"IMPORT & EXPORT");
    row("importExportInfo", u"Import a Cantavo backup (.cantavo) or a shared set (.cantavoset). Songs and sets already "
                            u"in your library stay as they are. Backups and set files carry PDF and image songs too.");
    row("importFailed", u"The file could not be imported. Your existing data was not changed.");
    row("backupNothingNew", u"Everything in this backup is already in your library.");
    row("songFiles", u"Song files");
    row("noSongsInSelectedFiles", u"No songs found in the selected files.");
    row("chooseExportFormat", u"Choose an export format.");
    row("cantavoSetFileFormat", u"Cantavo Set File");
    row("cantavoSetFileFormatDescription", u"Export the set with its songs and display settings.");
    row("cantavoImporterNotesWarning",
        u"Cantavo's current importer doesn't show notes and dividers. These items are kept in Cantavo Dudo.");
    row("shareSongList", u"Song List");
    row("songListFormatDescription", u"Printable song list.");
    row("standaloneHtmlFormat", u"Standalone HTML");
    row("standaloneHtmlFormatDescription", u"Set file you can browse offline.");
    row("textFilesFormat", u"Text Files");
    row("textFilesFormatDescription", u"Export each song to a separate TXT file.");
    row("fileSaved", u"File saved.");
    row("exportFailed", u"Export couldn't be completed.");
    row("exportTotal", u"Total");
    row("exportTuning", u"Tuning");
    row("setlistHeaderSong", u"Song");
    row("setlistHeaderTime", u"Duration");
    row("setlistHeaderTimeSignature", u"Time Signature");
    row("setlistHeaderAlbum", u"Album");
    row("setlistHeaderYear", u"Year");
    row("setlistHeaderGenre", u"Genre");
    row("mediaNeedsFileSpace",
        u"PDF and image songs are kept in the account's Cloud file space, which is not available right now.");
    row("mediaNeedsNewerPhoneApp", u"Update Cantavo on your phone to add PDF and image songs.");
    row("mediaSongPlaceholder", u"# This song is a PDF or an image. Update Cantavo to see it.");
    row("appearanceEyebrow", u"APPEARANCE");
    row("appTheme", u"App theme");
    row("themeSystem", u"System");
    row("themeLight", u"Light");
    row("themeDark", u"Dark");
    row("cloudOn", u"Cloud on");
    row("cantavoCloudAccount", u"Cantavo cloud account");
    row("deviceConnectionTileDescription", u"Live editing over the local network");
    row("workspaceInfo", u"Workspace info");
    row("workspace", u"Workspace");
    row("connectedDeviceEyebrow", u"CONNECTED DEVICE");
    row("cantavoDeviceManagement", u"Cantavo device management");
    row("connectFromDeviceConnectionSection", u"You can connect to Cantavo from the Device connection section.");
    row("localDataFileEyebrow", u"LOCAL DATA FILE");
    row("copyFilePath", u"Copy file path");
    row("filePathCopied", u"File path copied.");
    row("previewMetricsFromDevice",
        u"The preview's screen size, text scale and document theme come from the connected device.");
    row("mediaStorageTitle", u"File space");
    row("mediaStorageFull", u"Your file space is full: new PDFs, images and backing tracks stay on this device only.");
    row("viewPreferencesReadFailed", u"Couldn't read view preferences.");
    row("viewPreferencesSaveFailed", u"Couldn't save view preferences.");
    row("selectASongTitle", u"Select a song");
    row("selectASongMessage", u"You can select a song from the list on the left or add a new one.");
    row("newSong", u"New song");
    row("songName", u"Song title");
    row("artistName", u"Artist name");
    row("noArtist", u"No artist");
    row("untitledShort", u"Untitled");
    row("lyricsAndChordsHint", u"Lyrics and chords\u2026");
    row("lyricsAndChordsWillAppearHere", u"Lyrics and chords will appear here.");
    row("draftNotSavedYet", u"Draft \u00B7 not saved yet");
    row("savingEllipsis", u"Saving\u2026");
    row("savedToDevice", u"Saved to the device");
    row("saveProblem", u"Saving problem");
    row("nothingToChangeHere", u"There's nothing to change here.");
    row("workPanelsClosedTitle", u"Work panels are closed");
    row("workPanelsClosedMessage", u"Use the buttons at the top to open the editor or the tablet preview.");
    row("songSettings", u"Song settings");
    row("showSongSettings", u"Show song settings");
    row("hideSongSettings", u"Hide song settings");
    row("selectSongToSeeSettings", u"Select a song to see its settings.");
    row("selectPreviewDevice", u"Select preview device");
    row("waitingForDeviceScreenInfo", u"Waiting for device screen info\u2026");
    row("landscape", u"Landscape");
    row("darkLight", u"Dark/Light");
    row("shareTitle", u"Share");
    row("fontFamily", u"Font Family");
    row("fontSize", u"Font Size");
    row("lineSpacing", u"Line Spacing");
    row("hideLyrics", u"Hide Lyrics");
    row("highlightChord", u"Highlight Chord");
    // Two keys may share a text. "key" and "displayChordKey" both expect "Key", and each row
    // compares only its own key's lookup.
    row("displayChordKey", u"Key");
    row("displayChordStyle", u"Chord Style");
    row("displayOff", u"Off");
    row("displayReferenceKey", u"Reference Key");
    row("nashvilleNumberSystemTitle", u"Nashville Number System");
    // The key must match the catalogue spelling character for character, as it is written in
    // kAllKeys.
    row("nashvilleMinorReferanceTitle", u"Minor Reference");
    row("nashvilleMinorTonic", u"Minor Tonic");
    row("nashvilleRelativeMajor", u"Relative Major");
    row("pedalNextSong", u"Next song");
    row("pedalPrevSong", u"Previous song");
    row("mediaDesktopInfo", u"This song is a PDF or an image: only its title, artist and key can be edited. To convert "
                            u"it to text, use \"Convert to text\" in the song's settings panel in Cantavo.");
    row("mediaFileMissing", u"The file is not on this device yet. It will show here once it syncs.");
    row("mediaOpenFailed", u"The file could not be opened.");
    row("startLink", u"Start connection");
    row("disconnect", u"Disconnect");
    row("forget", u"Forget");
    row("connected", u"Connected");
    row("connectedLiveEditing", u"Connected \u00B7 live editing");
    row("pairedDevices", u"Paired devices");
    row("linkOffTitle", u"Connection is off");
    row("linkOffBody", u"Your phone can\u2019t find Cantavo Dudo right now. Start the connection to reconnect a paired "
                       u"phone or pair a new device.");
    row("localNetwork", u"Local network");
    row("localNetworkNotice", u"Cantavo Dudo connects to your phone only over this Wi\u2011Fi network; it does not "
                              u"reach the internet or other devices on the network. On the first connection your "
                              u"computer may ask for local network or firewall access: allow it for private networks.");
    row("cantavoPairingQrCode", u"Cantavo pairing QR code");
    row("qrCodeSingleUseNotice", u"The QR code is single-use and refreshes automatically every 5 minutes. It contains "
                                 u"an access key; only share it with your own phone.");
    row("pairStepOpen", u"Open Cantavo on your phone or tablet.");
    row("pairStepScan", u"Tap \u201CScan QR code\u201D and point the camera at this code.");
    row("pairStepSettings", u"Go to Settings \u2192 Cantavo Dudo.");
    row("noLocalIpv4Address", u"No local IPv4 address found. Check your Wi\u2011Fi/Ethernet connection.");
    row("closeCloudAndConnectPhone", u"Close cloud and connect to phone");
    row("cloudAccountOpenWarning", u"A Cantavo cloud account is currently open. Connecting to a phone closes the cloud "
                                   u"workspace (you won't be signed out).");
    row("connectionStartFailedSavePending", u"Couldn't start the connection. Save pending edits first.");
    row("connectionInfoSaveFailed", u"Couldn't save connection info. Check disk space.");
    row("pairingInfoReadFailed", u"Couldn't read pairing info.");
    // These link status texts are the same as those in statusTexts_data. statusTexts expects
    // linkStatusText to produce these exact strings, so changing one of these rows means changing
    // that table as well.
    row("linkStatusIdle", u"No mobile device connected");
    row("linkStatusWaiting", u"Waiting for the phone to connect");
    row("linkStatusConnected", u"Cantavo connected");
    row("linkStatusPhoneSaving", u"The phone is saving\u2026");
    row("linkStatusPhoneBusy", u"An editor is open on the phone. The change will be sent when it is closed.");
    row("linkStatusAway", u"The phone is not connected. It connects by itself when Cantavo is opened.");
    row("linkStatusAwayWithEdits",
        u"The phone is not connected. Your changes are kept and will be sent when it connects.");
    row("linkStatusDropped",
        u"The phone connection dropped. It reconnects automatically when Cantavo is opened again.");
    row("linkStatusSendingKept", u"Sending the kept changes to the phone\u2026");
    // The issue texts that need no argument are checked here. linkIssuePhoneFailed takes a code,
    // so it appears in argumentMessages_data and issueTexts instead.
    row("linkIssueConnectionLost", u"The connection was lost.");
    row("linkIssuePhoneDidNotReturn", u"The phone did not come back. Pair it again.");
    row("linkIssueMergeFailed", u"Could not merge with the change on the phone. The phone\u2019s version is shown; the "
                                u"desktop edit was kept as a draft.");
    row("linkIssueConflict", u"The same content also changed on the phone. The phone\u2019s version is shown; the "
                             u"desktop edit was kept as a draft.");
    row("linkIssueSetLocked", u"This set contains the same song more than once; its contents can only be edited on the "
                              u"phone. The edit was kept as a draft.");
    row("linkIssueKeptEditsNotApplicable",
        u"The kept changes could not be applied to the phone\u2019s current library; they were kept as a draft.");
    row("linkIssueNoAcknowledgement",
        u"The phone did not confirm the write; it will be sent again after reconnecting.");
    row("linkIssueClosedDraftKept", u"The connection closed. The pending edit was kept as a draft.");
    row("linkIssuePhoneDisconnected", u"The phone disconnected. Tap Connect in Cantavo to link again.");
    row("linkIssuePhoneForgotDesktop", u"The phone removed this computer. Pair again with the QR code to reconnect.");
    row("cantavoAccount", u"Cantavo account");
    row("signInWithCantavoAccount", u"Sign in with your Cantavo account");
    row("notSignedInToCantavo", u"Not signed in to a Cantavo account");
    row("openingCantavoAccount", u"Opening Cantavo account\u2026");
    row("editLibraryFromCloud", u"Edit your library straight from the cloud, without a phone.");
    row("librarySyncingWithCloud", u"Your library is syncing with the cloud.");
    row("emailLabel", u"Email");
    row("password", u"Password");
    row("forgotPassword", u"Forgot password");
    row("enterEmailAndPassword", u"Enter your email and password.");
    row("enterEmailFirst", u"Enter your email address first.");
    row("passwordResetLinkSent", u"A password reset link has been sent to your email address.");
    row("resetEmailSendFailed", u"Couldn't send the reset email.");
    row("wrongEmailOrPassword", u"Wrong email or password.");
    row("tooManyAttempts", u"Too many attempts. Try again in a moment.");
    row("signInFailed", u"Couldn't sign in.");
    row("serverUnreachable", u"Couldn't reach the server. Check your internet connection.");
    row("serverSentNoSessionKey", u"The server didn't send a session key; cloud can't be used with this account.");
    row("cloudUnavailableInBuild", u"Cloud isn't available in this build.");
    row("cloudWorkspaceOpenFailed", u"Couldn't open the cloud workspace.");
    row("sessionExpired", u"Session expired. Sign in again.");
    row("signOut", u"Sign out");
    row("signOutConfirmTitle", u"Sign out?");
    row("savePendingEditsFirst", u"Save pending edits first.");
    row("syncNow", u"Sync now");
    row("syncingWithCloud", u"Syncing with the cloud\u2026");
    row("cloudNotSyncedYet", u"Cloud: not synced yet");
    row("cloudSyncFailed", u"Couldn't sync with the cloud. Changes are kept on this computer; it will retry.");
    row("cloudContentChangedConflict",
        u"The same content also changed in the cloud. Showing the latest version; your edit was kept as a draft.");
    row("setHasDuplicateSongsPhoneOnly",
        u"This set contains the same song more than once; its content can only be edited on the phone.");
    // The colon and the two parts of this title are matched exactly, like every other row.
    row("mediaSyncStoppedTitle", u"File space full: sync stopped");
    // Three adjacent literals are joined into one long text. Each join keeps its trailing space so
    // that the sentences stay apart.
    row("mediaSyncStoppedMessage",
        u"Songs, sets, PDFs, images and backing tracks have filled your file space. Until there is room, your changes "
        u"are kept on this device and not sent to the cloud. Delete something to make room: deletions sync, and sync "
        u"carries on from where it stopped once there is space.");
    row("previewDeviceHint", u"You can choose the preview device from the device name above the preview panel.");
    row("deviceAndroidPhone", u"Android phone");
    row("deviceAndroidTablet", u"Android tablet");
    row("mySites", u"My sites");
    row("addSite", u"Add site");
    row("siteAddress", u"Site address");
    row("nameOptional", u"Name (optional)");
    row("addChordSitesIntro",
        u"Add chord sites; open one from the list on the left and import a song into the editor with one click.");
    row("openSiteFromLeft", u"Open a site from the left");
    row("openSiteFromLeftList", u"Open a site from the list on the left.");
    row("supportedSitesNotice",
        u"On supported sites the song is found automatically. On others, you can select the lyrics and import them.");
    row("licenseWarning",
        u"Please note that not all content on the internet is free to use. Make sure you read the Terms of Use of "
        u"every website you use and comply with their content rules. Cantavo warns you before every import to ensure "
        u"you are aware of your user agreement with the relevant website.");
    row("importRightsNotice", u"Only import lyrics and chords you have the right to use.");
    row("forward", u"Forward");
    row("reload", u"Reload");
    row("hide", u"Hide");
    row("remove", u"Remove");
    row("songDetected", u"Song found");
    row("chordsAligned", u"chords aligned");
    row("importToEditor", u"Import to editor");
    row("importSelection", u"Import selection");
    row("noSongOnPageNotice", u"No song found on this page. Select the lyrics and chords with the mouse and use "
                              u"\u201CImport selection\u201D.");
    row("selectLyricsFirstNotice", u"First select the song's lyrics and chords on the page with the mouse, then press "
                                   u"\u201CImport selection\u201D.");
    row("importLinkExpired", u"This link has expired. Refresh the song page on Tunestra and tap the button again.");
    row("importLinkFailed", u"The song could not be loaded. Check your internet connection and try again.");
    row("importLinkWaitingConnection",
        u"Connect your phone or open Cantavo Cloud. The song from the link will then open in the editor.");
    // The update-offer texts without arguments end the table. The title and version lines take a
    // version string and are checked in argumentMessages_data.
    row("deskUpdateNotesDefault", u"Improvements and fixes.");
    row("deskUpdateRequired", u"This version of Cantavo Dudo is no longer supported. Please update to continue.");
    row("deskUpdateDownload", u"Download");
    row("deskUpdateOpenStore", u"Open Store");
    row("deskUpdateLater", u"Later");
    row("deskUpdateSkip", u"Skip This Version");
}

// Runs once per row of plainTexts_data. It looks the key up at run time through message(), so a
// key misspelled in a row shows up as a mismatch when the test runs, not at compile time.
void TestEnglish::plainTexts()
{
    // QFETCH reads the columns by name and type, which must match the addColumn calls in
    // plainTexts_data.
    QFETCH(QString, key);
    QFETCH(QString, expected);
    // Uses the instance that initTestCase loaded. The comparison is exact, with no trimming or
    // normalization.
    QCOMPARE(S::current()->message(key), expected);
}

// Checks keys whose wording has no fixed expected text, plus the site-address prompt, whose middle
// part is left free.
void TestEnglish::ownWording()
{
    // Fetches the current S once and reuses it for every lookup in the loop.
    const auto s = S::current();
    // Each key must give a non-empty text that trimmed() leaves unchanged. For example, " Undo" or
    // "Undo\n" fails because trimming removes the outer whitespace, while inner spaces are
    // allowed.
    for (const char16_t *key : kOwnWording) {
        const QString value = s->message(text(key));
        // The key name is the failure message, so a failure points at the entry to fix.
        QVERIFY2(!value.isEmpty() && value.trimmed() == value, qPrintable(text(key)));
    }
    // Only the fixed opening "Enter a valid site address (e.g. " and the closing ")." are checked.
    // Any example text in between passes, such as "Enter a valid site address (e.g. x).".
    const QString site = s->enterValidSiteAddress();
    QVERIFY2(site.startsWith(QStringLiteral("Enter a valid site address (e.g. ")) &&
                 site.endsWith(QStringLiteral(").")),
             qPrintable(site));
}

// Each getter is called through a pointer to member and its result is compared with the string
// lookup of its key. A getter that returns another key's text fails the comparison.
void TestEnglish::typedMembers()
{
    // The generated getters reach their own keys, across the whole key list.
    using Getter = QString (S::*)() const;
    // Twelve entries drawn from the start, middle and end of kAllKeys. The &S::delete_ entry is
    // paired with the key "delete", since delete is a C++ keyword and cannot name a member.
    const struct {
        // The Getter type requires a const member with no arguments that returns QString. A getter
        // with any other signature would not convert and the table would not compile.
        Getter getter;
        // A plain ASCII key, turned into a QString with fromLatin1 when it is looked up.
        const char *key;
    } members[] = {
        {&S::add, "add"},
        {&S::delete_, "delete"},
        {&S::preview, "preview"},
        {&S::copySuffix, "copySuffix"},
        {&S::sortSongAz, "sortSongAz"},
        {&S::mediaSongPlaceholder, "mediaSongPlaceholder"},
        {&S::linkStatusIdle, "linkStatusIdle"},
        {&S::linkIssuePhoneForgotDesktop, "linkIssuePhoneForgotDesktop"},
        {&S::mediaSyncStoppedMessage, "mediaSyncStoppedMessage"},
        {&S::importLinkWaitingConnection, "importLinkWaitingConnection"},
        {&S::deskUpdateSkip, "deskUpdateSkip"},
        {&S::workspaceTileDescription, "workspaceTileDescription"},
    };
    // S::current() is used through * and ->, so the test treats it as a pointer-like handle to the
    // loaded S instance.
    const auto s = S::current();
    // The form (*s).*getter calls the member through its pointer on the object. QCOMPARE stops the
    // slot at the first mismatch, so later members are not checked after a failure.
    for (const auto &member : members)
        QCOMPARE(((*s).*member.getter)(), s->message(QString::fromLatin1(member.key)));
}

// The actual strings are built here, while the rows are created. A getter that crashes or
// misbehaves therefore fails during data building, before argumentMessages runs.
void TestEnglish::argumentMessages_data()
{
    // The actual column already holds the finished message text. The test slot does no formatting
    // of its own.
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
    // Uses the S loaded in initTestCase. The _data slot runs after initTestCase, so the English
    // texts are already in place here.
    const auto s = S::current();
    // The row name is separate from the key so that one message can have several rows, such as
    // "countSongs 0" and "countSongs 1". The name must still differ between rows so that failures
    // can be told apart.
    auto row = [](const char *name, const QString &actual, const char16_t *expected) {
        QTest::newRow(name) << actual << text(expected);
    };
    // The noun changes with the count: 1 gives "Add 1 song?", while 3 on the next row gives "Add 3
    // songs?".
    row("addSongsConfirmTitle 1", s->addSongsConfirmTitle(1), u"Add 1 song?");
    row("addSongsConfirmTitle 3", s->addSongsConfirmTitle(3), u"Add 3 songs?");
    row("backupImported", s->backupImported(12, 1), u"Added from backup: 12 songs, 1 sets.");
    // A code string goes into the parentheses unchanged. The rest of the sentence is the same as
    // the plain "cloudSyncFailed" text.
    row("cloudSyncFailedWithCode", s->cloudSyncFailedWithCode(QStringLiteral("HTTP_503")),
        u"Couldn't sync with the cloud (HTTP_503). Changes are kept on this computer; it will retry.");
    // Hour and minute are passed as strings and inserted as given. "09" and "05" keep their
    // leading zeros, giving "09:05".
    row("cloudSyncedAt", s->cloudSyncedAt(QStringLiteral("09"), QStringLiteral("05")), u"Cloud: synced at 09:05");
    // This suffix is capitalized, " (Copy)", unlike the plain "copySuffix" text " (copy)". They
    // are two separate keys.
    row("copyNameSuffix", s->copyNameSuffix(QStringLiteral("Friday gig")), u"Friday gig (Copy)");
    // Zero takes the plural ("0 folders"), and only 1 takes the singular.
    row("countFolders 1", s->countFolders(1), u"1 folder");
    row("countFolders 0", s->countFolders(0), u"0 folders");
    row("countSets 1", s->countSets(1), u"1 set");
    row("countSets 7", s->countSets(7), u"7 sets");
    // The countSongs rows trace the English plural choice: 0 gives "songs", 1 gives "song", 2
    // gives "songs", and 21 also gives "songs". Only exactly 1 picks the singular form.
    row("countSongs 0", s->countSongs(0), u"0 songs");
    row("countSongs 1", s->countSongs(1), u"1 song");
    row("countSongs 2", s->countSongs(2), u"2 songs");
    row("countSongs 21", s->countSongs(21), u"21 songs");
    // 12345 comes out as "12345 songs" with no group separators, so the number is expected to be
    // written without locale grouping.
    row("countSongs 12345", s->countSongs(12345), u"12345 songs");
    row("deleteSongFromDeviceAndContainingSetsMessage",
        s->deleteSongFromDeviceAndContainingSetsMessage(QStringLiteral("Hallelujah")),
        u"\u201CHallelujah\u201D will be removed from the repertoire on the connected device and from the sets it's "
        u"in.");
    row("deskUpdateTitle", s->deskUpdateTitle(QStringLiteral("1.4.0")), u"Cantavo Dudo 1.4.0 is available");
    row("deskUpdateYourVersion", s->deskUpdateYourVersion(QStringLiteral("1.3.2")), u"Your version: 1.3.2");
    row("keyWithValue", s->keyWithValue(QStringLiteral("F#m")), u"Key F#m");
    // Each of the three counts picks its own noun form. (1, 0, 2) gives "1 song · 0 sets · 2
    // folders", and (2, 1, 1) on the next row gives "2 songs · 1 set · 1 folder".
    row("libraryStats 1 0 2", s->libraryStats(1, 0, 2), u"1 song \u00B7 0 sets \u00B7 2 folders");
    row("libraryStats 2 1 1", s->libraryStats(2, 1, 1), u"2 songs \u00B7 1 set \u00B7 1 folder");
    row("linkIssuePhoneFailed", s->linkIssuePhoneFailed(QStringLiteral("DISK_FULL")),
        u"The phone could not complete the operation (DISK_FULL). The pending changes were not written to the phone.");
    // Both sizes are preformatted strings. The message only places them around its fixed labels
    // and separator.
    row("mediaStorageBreakdown", s->mediaStorageBreakdown(QStringLiteral("1.2 MB"), QStringLiteral("340 MB")),
        u"Songs and sets: 1.2 MB \u00B7 Files: 340 MB");
    row("mediaStorageUsage", s->mediaStorageUsage(QStringLiteral("341 MB"), QStringLiteral("1 GB")), u"341 MB / 1 GB");
    // The arguments are day, month and year, joined with dots and no zero padding: (5, 3, 2024)
    // gives "5.3.2024", and (28, 11, 2025) gives "28.11.2025".
    row("pairedOnDate", s->pairedOnDate(5, 3, 2024), u"Paired: 5.3.2024");
    row("pairedOnDate two digits", s->pairedOnDate(28, 11, 2025), u"Paired: 28.11.2025");
    // The argument is itself a catalogue text, sourceWeb() giving "the web" or sourceFile() giving
    // "a file". It lands after "from", so those fragment texts must read correctly in the middle
    // of a sentence and in lower case.
    row("replaceDraftConfirmMessage web", s->replaceDraftConfirmMessage(s->sourceWeb()),
        u"You have an unsaved song draft. The song from the web will open in its place.");
    row("replaceDraftConfirmMessage file", s->replaceDraftConfirmMessage(s->sourceFile()),
        u"You have an unsaved song draft. The song from a file will open in its place.");
    row("selectSetsWithCount", s->selectSetsWithCount(3), u"Select Sets \u00B7 3 selected");
    // The verb follows the count as well as the noun: 1 gives "There is 1 change".
    row("signOutUnsyncedMessage 1", s->signOutUnsyncedMessage(1),
        u"There is 1 change not yet sent to the cloud. Sign-out will make one last attempt to send; without internet, "
        u"it will be deleted along with the copy on this computer.");
    // For 0 the plural form "There are 0 changes" is used. The split literal below joins into the
    // same text as the row for 14.
    row("signOutUnsyncedMessage 0", s->signOutUnsyncedMessage(0),
        u"There are 0 changes not yet sent to the cloud. Sign-out will make one last attempt to send; without "
        u"internet, "
        u"it will be deleted along with the copy on this computer.");
    // 14 gives "There are 14 changes". Only the count and the plural form differ from the row for
    // 1.
    row("signOutUnsyncedMessage 14", s->signOutUnsyncedMessage(14),
        u"There are 14 changes not yet sent to the cloud. Sign-out will make one last attempt to send; without "
        u"internet, it will be deleted along with the copy on this computer.");
    row("songNotSavedWhatToDo", s->songNotSavedWhatToDo(QStringLiteral("Wonderwall")),
        u"\u201CWonderwall\u201D hasn't been saved. What should happen before switching to another song?");
    row("songsAdded 1", s->songsAdded(1), u"1 song added.");
    row("songsAdded 4", s->songsAdded(4), u"4 songs added.");
    row("songsInSetCount 1", s->songsInSetCount(1), u"1 song in set");
    row("songsInSetCount 0", s->songsInSetCount(0), u"0 songs in set");
    row("songsRestored 1", s->songsRestored(1), u"1 song restored");
    row("songsRestored 2", s->songsRestored(2), u"2 songs restored");
    row("totalSongs 1", s->totalSongs(1), u"1 song");
    row("totalSongs 30", s->totalSongs(30), u"30 songs");
    // The device list arrives as one prejoined string and is inserted whole after "Waiting for".
    row("waitingForPhones", s->waitingForPhones(QStringLiteral("Pixel 8, iPad")), u"Waiting for Pixel 8, iPad");
    // The deleteConfirmMessage rows follow the same plural rule: 1 gives "Delete 1 song?" and 5
    // gives "Delete 5 songs?".
    row("deleteConfirmMessage 1", s->deleteConfirmMessage(1), u"Delete 1 song?");
    row("deleteConfirmMessage 5", s->deleteConfirmMessage(5), u"Delete 5 songs?");
    row("deleteSongFromDeviceAndSetsMessage", s->deleteSongFromDeviceAndSetsMessage(QStringLiteral("Jolene")),
        u"\u201CJolene\u201D will be removed from the repertoire and sets on the connected device.");
    // Only the count is inserted, giving "2 selected".
    row("selectedCount", s->selectedCount(2), u"2 selected");
    // Arguments go in unchanged, even when they look like template syntax.
    row("title with braces", s->keyWithValue(QStringLiteral("{count}")), u"Key {count}");
    // A negative count keeps its minus sign and takes the plural noun: -3 gives "-3 songs".
    row("negative count", s->countSongs(-3), u"-3 songs");
}

// Runs once per row and only compares strings. All formatting happened in argumentMessages_data.
void TestEnglish::argumentMessages()
{
    // QFETCH names must match the columns declared in argumentMessages_data, or the fetch fails at
    // run time.
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

// Checks each LinkStatus value against its text. The row names come from linkStatusName, so a
// failing row names the status and not an index.
void TestEnglish::statusTexts_data()
{
    // LinkStatus can be a column type only because of the Q_DECLARE_METATYPE above.
    QTest::addColumn<LinkStatus>("status");
    QTest::addColumn<QString>("expected");
    // Takes the status by value and stores it in the row next to the expected text. qPrintable
    // turns the name into the char string that newRow needs.
    auto row = [](LinkStatus status, const char16_t *expected) {
        QTest::newRow(qPrintable(linkStatusName(status))) << status << text(expected);
    };
    // Nine statuses are listed, each with the same text as its linkStatus key row in
    // plainTexts_data.
    row(LinkStatus::idle, u"No mobile device connected");
    row(LinkStatus::waiting, u"Waiting for the phone to connect");
    row(LinkStatus::connected, u"Cantavo connected");
    row(LinkStatus::phoneSaving, u"The phone is saving\u2026");
    row(LinkStatus::phoneBusy, u"An editor is open on the phone. The change will be sent when it is closed.");
    row(LinkStatus::away, u"The phone is not connected. It connects by itself when Cantavo is opened.");
    row(LinkStatus::awayWithEdits,
        u"The phone is not connected. Your changes are kept and will be sent when it connects.");
    row(LinkStatus::dropped,
        u"The phone connection dropped. It reconnects automatically when Cantavo is opened again.");
    row(LinkStatus::sendingKept, u"Sending the kept changes to the phone\u2026");
}

// Fetches one status and its expected text for each row.
void TestEnglish::statusTexts()
{
    QFETCH(LinkStatus, status);
    QFETCH(QString, expected);
    // linkStatusText is a free function, not a member of S. It must agree with the catalogue texts
    // checked in plainTexts_data.
    QCOMPARE(linkStatusText(status), expected);
}

// Checks linkIssueText for each issue code. Row names come from LinkIssue::toString, so that
// string has to be distinct for each row.
void TestEnglish::issueTexts_data()
{
    // LinkIssue is stored whole in the column, carrying its code and, when given, the detail
    // string passed to its constructor.
    QTest::addColumn<LinkIssue>("issue");
    QTest::addColumn<QString>("expected");
    // Takes the issue by const reference and copies it into the row through the stream operator.
    auto row = [](const LinkIssue &issue, const char16_t *expected) {
        QTest::newRow(qPrintable(issue.toString())) << issue << text(expected);
    };
    // Issues built from a code alone expect the same text as the matching linkIssue key in
    // plainTexts_data.
    row(LinkIssue(LinkIssueCode::connectionLost), u"The connection was lost.");
    row(LinkIssue(LinkIssueCode::phoneDidNotReturn), u"The phone did not come back. Pair it again.");
    row(LinkIssue(LinkIssueCode::mergeFailed),
        u"Could not merge with the change on the phone. The phone\u2019s version is shown; the desktop edit was kept "
        u"as a draft.");
    row(LinkIssue(LinkIssueCode::conflict),
        u"The same content also changed on the phone. The phone\u2019s version is shown; the desktop edit was kept as "
        u"a draft.");
    row(LinkIssue(LinkIssueCode::setLocked),
        u"This set contains the same song more than once; its contents can only be edited on the phone. The edit was "
        u"kept as a draft.");
    row(LinkIssue(LinkIssueCode::keptEditsNotApplicable),
        u"The kept changes could not be applied to the phone\u2019s current library; they were kept as a draft.");
    // The detail string goes inside the parentheses unchanged, just as the linkIssuePhoneFailed
    // getter inserts it.
    row(LinkIssue(LinkIssueCode::phoneFailed, QStringLiteral("SQLITE_FULL")),
        u"The phone could not complete the operation (SQLITE_FULL). The pending changes were not written to the "
        u"phone.");
    // A detail that has its own parentheses goes in as is, giving "(a (b))". Nothing is escaped or
    // trimmed.
    row(LinkIssue(LinkIssueCode::phoneFailed, QStringLiteral("a (b)")),
        u"The phone could not complete the operation (a (b)). The pending changes were not written to the phone.");
    // With no detail given, the expected text shows LINK_ERROR in the parentheses, so
    // linkIssueText is expected to fill in that default.
    row(LinkIssue(LinkIssueCode::phoneFailed),
        u"The phone could not complete the operation (LINK_ERROR). The pending changes were not written to the "
        u"phone.");
    row(LinkIssue(LinkIssueCode::noAcknowledgement),
        u"The phone did not confirm the write; it will be sent again after reconnecting.");
    row(LinkIssue(LinkIssueCode::closedDraftKept), u"The connection closed. The pending edit was kept as a draft.");
    row(LinkIssue(LinkIssueCode::phoneDisconnected), u"The phone disconnected. Tap Connect in Cantavo to link again.");
    row(LinkIssue(LinkIssueCode::phoneForgotDesktop),
        u"The phone removed this computer. Pair again with the QR code to reconnect.");
}

// Fetches one issue and its expected text for each row.
void TestEnglish::issueTexts()
{
    QFETCH(LinkIssue, issue);
    QFETCH(QString, expected);
    // Compares the free function's text for the issue with the exact expected sentence,
    // parentheses and detail included.
    QCOMPARE(linkIssueText(issue), expected);
}

QTEST_GUILESS_MAIN(TestEnglish)
#include "tst_english.moc"
