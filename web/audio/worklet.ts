/// <reference types="vite/client" />
import workletUrl from "./pcm-recorder.worklet.js?url";

export const PCM_RECORDER_NAME = "pcm-recorder";
/** The worklet module, an asset of the page's own origin. */
export const PCM_RECORDER_URL: string = workletUrl;
