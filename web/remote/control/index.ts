// The phone as the computer's microphone: the phone's recorder and controls, the mailbox of
// commands, and the computer's translation of them into actions; also the relayed payloads.
export { RemoteDrainLoop, REMOTE_DRAIN_PERIOD_MS, type RemoteDrainOptions } from "./drain-loop";
export {
  getRemoteControlMailbox,
  parseRemoteCommand,
  REMOTE_CONTROL_PATH,
  RemoteControlMailbox,
  type MailboxFetch,
} from "./mailbox";
export { parsePeerPayload, serializePeerPayload, type PeerPayload } from "./peer-payload";
export {
  getPhoneRemoteRecorder,
  PhoneRemoteRecorder,
  type RecorderDeps,
  type RecorderLink,
} from "./phone-recorder";
export { PhoneRemoteControls, type PhoneRemoteControlsProps } from "./phone-remote-controls";
export { planRemoteActions, type RemotePlan } from "./plan";
export {
  createRemoteActionTargets,
  REMOTE_CONTROL_TEXTS,
  runRemoteActions,
  type RemoteActionTargets,
  type RemoteRunState,
} from "./run";
export type { RemoteAction, RemoteCommand, RemoteCommandKind, RemoteSession } from "./types";
export { PHONE_MIC_TEXTS, usePhoneMicrophone, type PhoneMicrophone } from "./use-phone-microphone";
export { useRemoteControl } from "./use-remote-control";
