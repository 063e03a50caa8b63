// The data-synchronisation link of the main window: the events other devices of the account
// send through the service, their checks, how they act on this window's views, and the
// publishing of this device's own changes.
export {
  activityFromEvent,
  activitySummaryOf,
  applyDataSyncEvent,
  parseDataSyncEvent,
  parseDataSyncFrame,
  type DataSyncEvent,
  type DataSyncSink,
} from "./events";
export {
  DATA_SYNC_EVENTS_PATH,
  DATA_SYNC_LOG,
  DATA_SYNC_SOCKET_PATH,
  DataSyncLink,
  dataSyncLink,
  dataSyncSocketUrl,
  reconnectDelay,
  RECONNECT,
  type DataSyncClock,
  type DataSyncLinkOptions,
} from "./link";
export { createDataSyncSink, DATA_SYNC_TEXTS, type SinkDeps } from "./sink";
export { startDataSync, useDataSync } from "./use-data-sync";
