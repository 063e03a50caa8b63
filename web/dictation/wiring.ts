// What web/app wires of the dictation at start and in the layout; no feature imports it.
export { processingLabel } from "./dictation-store";
export { usePushToTalk } from "./push-to-talk";
export { useGlobalShortcuts } from "./global-shortcuts";
export { OccupancyStealDialog } from "./occupancy-prompt";
export { getDictationController, setOpenActivityHandler } from "./dictation-controller";
export { AwaitingTranscriptLoader } from "./controls";
export { useScreenWakeLock } from "./wake-lock";
export { useObservationDeliveryToDocument } from "./observation-delivery";
export { useTrayToggle } from "./tray-toggle";
export { setDocumentAssistantClient } from "./open-document";
export { mainAssistantClient } from "./assistant-client";
export { useAssistantSessionStore } from "./assistant-session";
