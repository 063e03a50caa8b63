import { LINK_TEXTS } from "./texts";

/** An error class of the link: its own name (kept through minification) and fixed text. */
function linkError(name: string, message: string) {
  return class extends Error {
    override name = name;
    constructor() {
      super(message);
    }
  };
}

/** The server refused to resume the recording: it cannot go on, retrying is useless. */
export class ResumeRefusedError extends linkError("ResumeRefusedError", LINK_TEXTS.resumeRefused) {}

/** A reconnection that found its recording already over: nobody waits for its outcome. */
export class ReconnectCancelledError extends linkError(
  "ReconnectCancelledError",
  LINK_TEXTS.reconnectCancelled,
) {}

/** Every wait still pending when the link is disconnected; the caller that asked for it ignores it. */
export class LinkClosedError extends linkError("LinkClosedError", LINK_TEXTS.linkClosed) {}

/** A start still waiting when its recording was discarded or replaced by a new one. */
export class RecordingDiscardedError extends linkError(
  "RecordingDiscardedError",
  LINK_TEXTS.recordingDiscarded,
) {}

/** A recording stopped before any audio reached the service: nothing to transcribe. */
export class NothingSentError extends linkError("NothingSentError", LINK_TEXTS.nothingSent) {}
