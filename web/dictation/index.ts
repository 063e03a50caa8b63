export {
  finishCapturePipeline,
  startCapturePipeline,
  type CaptureStartOptions,
  type PipelineLink,
} from "./capture-pipeline";
export {
  LinkClosedError,
  ReconnectCancelledError,
  RecordingDiscardedError,
  ResumeRefusedError,
} from "./errors";
export {
  buildConnectUrl,
  DEVICE_INSTANCE_KEY,
  getDeviceInstanceId,
  voiceRecognitionSocketUrl,
  type ConnectCredentials,
} from "./socket-url";
export { LINK_LOG, LINK_TEXTS, RESUME_REFUSAL_CODES } from "./texts";
export {
  DEFAULT_MAX_UNACKED_AUDIO_BYTES,
  LINK_TIMING,
  TRANSCRIPTION_MODEL,
  TranscriptionLink,
  type ConnectionStatus,
  type LinkAccount,
  type LinkCallbacks,
  type LinkClock,
  type LinkConnectOptions,
  type LinkPhase,
  type LinkSocket,
  type PeerEvent,
  type PeerPayload,
  type PeerPresenceEvent,
  type RecordKind,
  type SessionSupersededEvent,
  type SocketFactory,
  type TranscriptIncompleteReason,
  type TranscriptionLinkOptions,
} from "./transcription-link";
