import { useOutletContext } from "react-router";

export type SwitchModeSource = "ui" | "global";

/** The main window's command surface, handed to the pages, the shortcuts and the SpeechMike. */
export interface DictationCommands {
  /** Stops when recording, starts when idle or after an error, does nothing while processing. */
  toggle: () => void;
  switchMode: (source?: SwitchModeSource) => void;
  stop: () => void;
  pushToTalkDown: () => void;
  pushToTalkUp: () => void;
  /**
   * Short press toggles, long press holds; inputs that have it use it instead of down/up. `at`:
   * the key event's time on its source's own clock, when it has one.
   */
  unifiedPushToTalk: {
    press: (at?: number) => void;
    release: (at?: number) => void;
    cancel: () => void;
  };
  /** Starts the login at the account portal, on its registration page. */
  openAuth: () => void;
  /** Starts the login at the account portal, on its login page. */
  openLogin: () => void;
  /** The settings tab on a phone, the settings dialog elsewhere. */
  openSettings: () => void;
  ambient: { toggle: () => void };
}

/**
 * What the layout has of the record so far: members join as the subsystems that provide them
 * land (the dictation controller, the push-to-talk machine, the login, the consultation).
 */
export type LayoutCommands = Partial<DictationCommands>;

/** The command surface, for a page rendered inside the layout. */
export function useDictationCommands(): LayoutCommands {
  return useOutletContext<LayoutCommands>();
}
