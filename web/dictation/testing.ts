// What the suites of other folders use of the dictation: sockets and recordings for the local
// service, and history entries.
export { historyEntry } from "./testing/history-entry";
export { nodeSocket } from "./testing/node-socket";
export { noiseChunk, voiceService } from "./testing/voice-service";
