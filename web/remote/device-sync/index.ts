// The account room: presence of the account's other devices, the relay between them, eviction,
// and the caret relay of the desktop application.
export { AccountRoom, ROOM_TIMING, type AccountRoomPorts, type RoomLink } from "./account-room";
export {
  CaretContextStore,
  useCaretContextStore,
  type CaretContext,
  type CaretContextState,
} from "./caret-context-store";
export { appNameOf, CARET_TIMING, CaretRelay, type CaretPushResult } from "./caret-relay";
export {
  closeAccountRoom,
  connectAccountRoom,
  getAccountRoom,
  getCaretRelay,
  reclaimAccountRoom,
  resumeAccountRoom,
  suspendAccountRoom,
  useCaretContextRelay,
  useDeviceSync,
} from "./device-sync";
export {
  DevicePresenceStore,
  isHostPage,
  nextPresence,
  useDevicePresenceStore,
  type DevicePresence,
  type DevicePresenceState,
} from "./presence";
export { DEVICE_SYNC_LOG, DEVICE_SYNC_TEXTS } from "./texts";
export { DevicePresenceBar, HostCaretPanel, PeerStatusTags } from "./views";
