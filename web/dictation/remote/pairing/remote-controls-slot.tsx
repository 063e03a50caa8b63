import type { PairingSession } from "./pairing-store";

export interface PhoneRemoteControlsProps {
  session: PairingSession;
}

/** Where the phone's recording controls go; they belong to the remote control's own folder. */
export function PhoneRemoteControls(_props: PhoneRemoteControlsProps) {
  return null;
}
