import { useEffect } from "react";
import { useNavigate } from "react-router";
import { useAuthStore } from "../../account";
import { isAppFocused } from "../../delivery";
import { currentWorkstation } from "../../dictation";
import { isMobileWeb } from "../../shared/platform";
import { DevicePresenceStore } from "../device-sync/presence";
import { RemoteDrainLoop } from "./drain-loop";
import { getRemoteControlMailbox } from "./mailbox";
import { createRemoteActionTargets } from "./run";

/** The computer's drain of the phone's commands, while signed in and not on a phone. */
export function useRemoteControl(): void {
  const navigate = useNavigate();
  const signedIn = useAuthStore((s) => Boolean(s.accessToken));

  useEffect(() => {
    if (!signedIn || isMobileWeb()) return;
    const loop = new RemoteDrainLoop({
      machineId: currentWorkstation().id,
      mailbox: getRemoteControlMailbox(),
      targets: createRemoteActionTargets(navigate),
      isFocused: isAppFocused,
      // An evicted page leaves the commands to the newer computer of the account.
      canDrain: () => !DevicePresenceStore.getState().superseded,
    });
    loop.start();
    return () => loop.stop();
  }, [signedIn, navigate]);
}
