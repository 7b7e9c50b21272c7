// The "__class" names of every message the phone and the console exchange.
// They are the game's own names and are compared exactly, case included.
#pragma once

namespace kx::MessageClass {

// Phone to console.
inline constexpr char HandshakeHello[] = "KX_PhoneDataCmdHandshakeHello";
// Answers HandshakeContinue and returns the phoneID that message carried.
inline constexpr char Sync[] = "KX_PhoneDataCmdSync";
// The console's copy completes the handshake; the phone replies with its own, again carrying the
// phoneID.
inline constexpr char SyncEnd[] = "KX_PhoneDataCmdSyncEnd";  // also sent by the console
inline constexpr char ScoringData[] = "KX_PhoneScoringData";
inline constexpr char ChangeRow[] = "ChangeRow_PhoneCommandData";
inline constexpr char ChangeItem[] = "ChangeItem_PhoneCommandData";
// Also written over the class of an existing command when JSONParseHelper turns it into a
// change-action command.
inline constexpr char ChangeAction[] = "ChangeAction_PhoneCommandData";
// The class given to actions whose command text arrives empty.
inline constexpr char ValidateAction[] = "ValidateAction_PhoneCommandData";
inline constexpr char SubmitKeyboard[] = "KX_SubmitKeyboard_PhoneCommandData";
inline constexpr char CancelKeyboard[] = "KX_CancelKeyboard_PhoneCommandData";

// Console to phone.
inline constexpr char HandshakeContinue[] = "KX_PhoneDataCmdHandshakeContinue";
// Ends the session: the phone keeps an explanation for the user and disconnects.
inline constexpr char NotPhoneScoring[] = "KX2015_NotPhoneScoring";
// Tested by JSONParseHelper::IsUI as well as by the dispatch table.
inline constexpr char UiSetupData[] = "KX_PhoneUiSetupData";
inline constexpr char UiShortcutData[] = "KX_PhoneUiShortcutData";
inline constexpr char InputSetup[] = "InputSetup_ConsoleCommandData";
inline constexpr char InputCollection[] = "KX_InputCollectionPhoneData";
// Checked a second time by the session before it copies the message into the preferences.
inline constexpr char ProfileUiData[] = "KX_ProfilePhoneUiData";
// This class and the next one are also recognised in raw text by JSONParseHelper.
inline constexpr char EnableAccelValuesSending[] = "KX_EnableAccelValuesSending_ConsoleCommandData";
inline constexpr char DisableAccelValuesSending[] = "KX_DisableAccelValuesSending_ConsoleCommandData";
inline constexpr char PlaySound[] = "KX_PlaySound_ConsoleCommandData";
inline constexpr char TriggerTransition[] = "KX_TriggerTransition_ConsoleCommandData";
inline constexpr char EnableCarousel[] = "EnableCarousel_ConsoleCommandData";
// The name on the wire has a lower-case "b" in "Startbutton", unlike the constant; correcting it
// would stop the message from matching.
inline constexpr char EnableLobbyStartButton[] = "KX_EnableLobbyStartbutton_ConsoleCommandData";
inline constexpr char ShortcutSetup[] = "ShortcutSetup_ConsoleCommandData";
inline constexpr char OpenPhoneKeyboard[] = "KX_OpenPhoneKeyboard_ConsoleCommandData";
inline constexpr char EnablePhoto[] = "EnablePhoto_ConsoleCommandData";
inline constexpr char NewPhoto[] = "KX_NewPhoto_ConsoleCommandData";
// Besides closing the popup, this switches long press off; OpenTakeMasterScreen switches it on.
inline constexpr char ClosePopup[] = "KX_ClosePopup_ConsoleCommandData";
inline constexpr char OpenTakeMasterScreen[] = "KX_OpenTakeMasterScreen_ConsoleCommandData";

// Interface descriptions.
inline constexpr char PhoneUiData[] = "KX_PhoneUiData";
inline constexpr char SimplePhoneUiData[] = "KX_SimplePhoneUiData";
inline constexpr char DisabledScreenPhoneUiData[] = "KX_DisabledScreenPhoneUiData";

}  // namespace kx::MessageClass
