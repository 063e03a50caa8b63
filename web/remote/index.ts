// The phone remote: pairing a phone with a computer, the phone's control of the computer's
// dictation, and the account room that shows each device the others. The remote's page is in
// pages.ts, loaded on demand.
export { DesktopPairingDialog } from "./pairing/desktop-pairing-dialog";
export { useMachineRegistry } from "./pairing/hooks";
export { usePairingStore } from "./pairing/pairing-store";
export { useRemoteControl } from "./control";
export { DevicePresenceBar, useCaretContextRelay, useDeviceSync } from "./device-sync";
