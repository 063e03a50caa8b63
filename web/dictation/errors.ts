import { LINK_TEXTS } from "./texts";

/** The server refused to resume the recording: it cannot go on, retrying is useless. */
export class ResumeRefusedError extends Error {
  override name = "ResumeRefusedError";
  constructor() {
    super(LINK_TEXTS.resumeRefused);
  }
}

/** A reconnection that found its recording already over: nobody waits for its outcome. */
export class ReconnectCancelledError extends Error {
  override name = "ReconnectCancelledError";
  constructor() {
    super(LINK_TEXTS.reconnectCancelled);
  }
}

/** Every wait still pending when the link is disconnected; the caller that asked for it ignores it. */
export class LinkClosedError extends Error {
  override name = "LinkClosedError";
  constructor() {
    super(LINK_TEXTS.linkClosed);
  }
}

/** A start still waiting when its recording was discarded or replaced by a new one. */
export class RecordingDiscardedError extends Error {
  override name = "RecordingDiscardedError";
  constructor() {
    super(LINK_TEXTS.recordingDiscarded);
  }
}
