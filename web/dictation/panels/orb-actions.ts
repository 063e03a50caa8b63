import type { DictationMode } from "../../shared/settings";
import type { OrbState } from "../controls";

/** What the round button does: a click, or push-to-talk where the press handlers are given. */
export interface OrbActions {
  onClick: () => void;
  onPressStart?: () => void;
  onPressEnd?: () => void;
  onPressCancel?: () => void;
}

/** What both document panels are given of the dictation. */
export interface DictationControlProps {
  mode: DictationMode;
  onSwitchMode: () => void;
  modeLocked?: boolean;
  orbState: OrbState;
  level: number;
  orb: OrbActions;
  /** Another reason keeps the button off (another in-app activity elsewhere). */
  orbDisabled?: boolean;
}
