import {
  Button,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "../../shared/ui";
import { formatRemaining, remainingMs } from "./challenge";
import { useChallengeClock, useRemotePairing } from "./hooks";
import { getPairingService, type PairingService } from "./pairing-service";
import { PAIRING_TEXTS as T } from "./texts";

const keepOpen = () => undefined;

/** The number a phone asks this computer to show, over the layout while the challenge lasts. */
export function DesktopPairingDialog({ service }: { service?: PairingService }) {
  const pairing = useRemotePairing(service ?? getPairingService());
  const challenge = pairing.challenge;
  const now = useChallengeClock(service ?? getPairingService(), challenge !== null);
  if (!challenge) return null;
  return (
    // Only "Refuser" ends it: a stray Escape must not leave the phone waiting on a number.
    <Dialog open onOpenChange={keepOpen}>
      <DialogContent showClose={false} className="max-w-sm text-center">
        <DialogHeader className="items-center">
          <p className="text-xs font-medium uppercase tracking-wide text-muted-foreground">
            {T.dialogTitle}
          </p>
          <DialogTitle className="text-phi-3">{T.dialogHeading}</DialogTitle>
        </DialogHeader>
        <p className="text-8xl font-bold tabular-nums tracking-tight" data-testid="pairing-number">
          {challenge.correct}
        </p>
        <DialogDescription>{T.dialogAsks(challenge.machineName)}</DialogDescription>
        <p className="text-sm text-muted-foreground">
          {T.expiresIn}{" "}
          <span className="tabular-nums">{formatRemaining(remainingMs(challenge, now))}</span>
        </p>
        <DialogFooter className="sm:justify-center">
          <Button variant="outline" onClick={() => void pairing.cancelChallenge()}>
            {T.refuse}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
