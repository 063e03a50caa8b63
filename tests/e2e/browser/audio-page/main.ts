// The page's own capture, alone on a page, for the browser test to drive.
import { BrowserAudioCapture } from "../../../../web/audio/browser-capture";

declare global {
  interface Window {
    orvaneAudio: { BrowserAudioCapture: typeof BrowserAudioCapture };
  }
}

window.orvaneAudio = { BrowserAudioCapture };
