import { useEffect, useLayoutEffect, useState } from "react";
import { DictationStore } from "./dictation-store";
import { PressMachine } from "./press-machine";

export interface PushToTalk {
  /** `at`: the key event's own time (ms), when its source has a clock; else the page's is used. */
  press: (at?: number) => void;
  release: (at?: number) => void;
  cancel: () => void;
}

type Actions = { start: () => unknown; stop: () => unknown };

function buildMachine(initial: Actions) {
  let actions = initial;
  const machine = new PressMachine({
    start: () => actions.start(),
    stop: () => actions.stop(),
    isRecording: () => DictationStore.getState().status === "recording",
  });
  const controls: PushToTalk = {
    press: (at) => machine.press(undefined, at),
    release: (at) => machine.release(at),
    cancel: () => machine.cancel(),
  };
  return { machine, controls, follow: (next: Actions) => (actions = next) };
}

/** The press machine over the controller, kept in step with dictations started or ended elsewhere. */
export function usePushToTalk(start: () => unknown, stop: () => unknown): PushToTalk {
  const [{ machine, controls, follow }] = useState(() => buildMachine({ start, stop }));
  useLayoutEffect(() => {
    follow({ start, stop });
  }, [follow, start, stop]);
  useEffect(() => {
    const unsubscribe = DictationStore.subscribe((state, previous) => {
      if (state.status === previous.status) return;
      if (state.status === "recording") machine.externalStart();
      else if (previous.status === "recording" || state.status === "error") machine.externalStop();
    });
    return () => {
      unsubscribe();
      machine.dispose();
    };
  }, [machine]);
  return controls;
}
