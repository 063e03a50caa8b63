import { useState } from "react";
import { useAuthStore } from "../../account";
import { Button, cn, Icon, toast } from "../../shared/ui";
import { formatRemaining, remainingMs, type PairingChallenge } from "./challenge";
import { useChallengeClock, useRemotePairing, type RemotePairing } from "./hooks";
import { isMachineOnline, type MachineRecord } from "./machines";
import { getPairingService, type PairingService } from "./pairing-service";
import type { PairingSession } from "./pairing-store";
import { PhoneRemoteControls } from "../control/phone-remote-controls";
import { PAIRING_TEXTS as T } from "./texts";

export type RemoteView = "challenge" | "success" | "offline" | "paired" | "empty" | "list";

/** The phone's remote page shows the first view that applies, in this order. */
export function chooseRemoteView(input: {
  challenge: PairingChallenge | null;
  justPaired: boolean;
  session: PairingSession | null;
  machines: readonly MachineRecord[];
}): RemoteView {
  const { challenge, justPaired, session, machines } = input;
  if (challenge) return "challenge";
  if (justPaired && session) return "success";
  if (session) {
    const machine = machines.find((m) => m.id === session.machineId);
    return machine && isMachineOnline(machine) ? "paired" : "offline";
  }
  return machines.length === 0 ? "empty" : "list";
}

function Section({ children, className }: { children: React.ReactNode; className?: string }) {
  return (
    <div className={cn("mx-auto flex w-full max-w-md flex-col gap-phi-4 p-phi-4", className)}>
      {children}
    </div>
  );
}

function OnlineMark({ online }: { online: boolean }) {
  return (
    <span className="inline-flex items-center gap-1">
      <span
        aria-hidden="true"
        className={cn(
          "inline-block size-2 rounded-full",
          online ? "bg-emerald-500" : "bg-muted-foreground",
        )}
      />
      {online ? T.online : T.offline}
    </span>
  );
}

function MachineCard({
  machine,
  children,
}: {
  machine: MachineRecord;
  children?: React.ReactNode;
}) {
  const online = isMachineOnline(machine);
  return (
    <li className="flex items-center justify-between gap-phi-3 rounded-phi-md border border-border bg-card p-phi-3">
      <div className="min-w-0">
        <div className="truncate font-medium">{machine.name}</div>
        <div className="text-xs text-muted-foreground">
          <OnlineMark online={online} />
          {machine.os ? ` · ${machine.os}` : ""}
          {machine.version ? ` · ${machine.version}` : ""}
        </div>
      </div>
      {children}
    </li>
  );
}

function MachineList({
  pairing,
  onBegin,
}: {
  pairing: RemotePairing;
  onBegin: (id: string) => void;
}) {
  return (
    <Section>
      <h2 className="text-phi-3 font-semibold">{T.listTitle}</h2>
      <ul className="flex flex-col gap-phi-2" aria-label={T.listTitle}>
        {pairing.machines.map((machine) => (
          <MachineCard key={machine.id} machine={machine}>
            <Button
              size="sm"
              disabled={!isMachineOnline(machine)}
              onClick={() => onBegin(machine.id)}
            >
              {T.pair}
            </Button>
          </MachineCard>
        ))}
      </ul>
      <p className="text-sm text-muted-foreground">{T.listNote}</p>
    </Section>
  );
}

function EmptyView() {
  const user = useAuthStore((s) => s.user);
  const who = [user?.firstName, user?.lastName, user?.email]
    .map((part) => part?.trim())
    .filter(Boolean)
    .join(" · ");
  return (
    <Section className="items-center text-center">
      <Icon icon="fa-duotone fa-solid fa-laptop" className="text-4xl text-muted-foreground" />
      <h2 className="text-phi-3 font-semibold">{T.emptyTitle}</h2>
      <p className="text-sm text-muted-foreground">{T.emptyText}</p>
      {who ? <p className="text-xs text-muted-foreground">{who}</p> : null}
    </Section>
  );
}

interface GuessOutcome {
  error: string | null;
  wrong: number | null;
  /** The challenge an "expired" answer ended, still shown beside its error. */
  ended: PairingChallenge | null;
}

const NO_OUTCOME: GuessOutcome = { error: null, wrong: null, ended: null };

function ChallengeView({
  service,
  challenge,
  outcome,
  onGuess,
  onCancel,
}: {
  service: PairingService;
  challenge: PairingChallenge;
  outcome: GuessOutcome;
  onGuess: (value: number) => void;
  onCancel: () => void;
}) {
  const now = useChallengeClock(service, true);
  const left = formatRemaining(remainingMs(challenge, now));
  return (
    <Section>
      {outcome.error ? (
        <div
          role="alert"
          className="rounded-phi-md border border-destructive/40 bg-destructive/10 p-phi-3 text-sm text-destructive"
        >
          {outcome.error}
        </div>
      ) : (
        <div className="flex flex-col gap-1">
          <p>{T.lookAt(challenge.machineName)}</p>
          <p className="text-sm text-muted-foreground">
            {T.validFor} <span className="tabular-nums">{left}</span>
          </p>
        </div>
      )}
      <div className="grid grid-cols-3 gap-phi-3">
        {challenge.options.map((n) => {
          const wrong = outcome.wrong === n;
          return (
            <button
              key={n}
              type="button"
              aria-label={wrong ? T.optionWrong(n) : String(n)}
              data-wrong={wrong || undefined}
              onClick={() => onGuess(n)}
              className={cn(
                "h-24 rounded-phi-lg border border-border bg-card text-4xl font-semibold tabular-nums shadow-sm",
                wrong && "border-destructive text-destructive line-through",
              )}
            >
              {n}
            </button>
          );
        })}
      </div>
      <p className="text-center text-sm text-muted-foreground">
        {outcome.error ? <span className="tabular-nums">{left}</span> : T.oneShown}
      </p>
      <Button variant="outline" onClick={onCancel}>
        {outcome.error ? T.retry : T.cancel}
      </Button>
    </Section>
  );
}

function SuccessView({
  session,
  onContinue,
  onUnpair,
}: {
  session: PairingSession;
  onContinue: () => void;
  onUnpair: () => void;
}) {
  return (
    <Section className="items-center text-center">
      <Icon icon="fa-duotone fa-solid fa-circle-check" className="text-5xl text-emerald-500" />
      <h2 className="text-phi-3 font-semibold">{T.pairedWith(session.machineName)}</h2>
      <p className="text-sm text-muted-foreground">{T.successText}</p>
      <Button className="w-full" onClick={onContinue}>
        {T.continue}
      </Button>
      <Button className="w-full" variant="outline" onClick={onUnpair}>
        {T.unpair}
      </Button>
    </Section>
  );
}

function OfflineView({ session, onUnpair }: { session: PairingSession; onUnpair: () => void }) {
  const machine: MachineRecord = {
    id: session.machineId,
    name: session.machineName,
    os: "",
    version: "",
    online: false,
  };
  return (
    <Section>
      <ul>
        <MachineCard machine={machine} />
      </ul>
      <p className="text-sm text-muted-foreground">{T.offlineText}</p>
      <Button variant="outline" onClick={onUnpair}>
        {T.unpair}
      </Button>
    </Section>
  );
}

function PairedView({ session, onUnpair }: { session: PairingSession; onUnpair: () => void }) {
  return (
    <Section>
      <p className="sr-only">{T.pairedForReaders(session.machineName)}</p>
      <div>
        <h2 className="truncate text-phi-3 font-semibold">{session.machineName}</h2>
        <p className="text-sm text-muted-foreground">{T.pairedSubtitle}</p>
      </div>
      <PhoneRemoteControls session={session} onUnpair={onUnpair} />
    </Section>
  );
}

/** The phone's remote: the account's machines, the pairing challenge, then the controls. */
export function RemotePage({ service }: { service?: PairingService } = {}) {
  const pairing = useRemotePairing(service ?? getPairingService());
  const [justPaired, setJustPaired] = useState(false);
  const [outcome, setOutcome] = useState<GuessOutcome>(NO_OUTCOME);
  const shown = pairing.challenge ?? outcome.ended;
  const view = chooseRemoteView({ ...pairing, challenge: shown, justPaired });

  const begin = (machineId: string) => {
    setOutcome(NO_OUTCOME);
    void pairing.beginChallenge(machineId).then((result) => {
      if (result.status === "unknown-machine") {
        toast({
          title: T.unknownMachineTitle,
          description: T.unknownMachineText,
          variant: "destructive",
        });
      } else if (result.status === "unavailable") {
        toast({
          title: T.unavailableTitle,
          description: T.unavailableText,
          variant: "destructive",
        });
      }
    });
  };
  const guess = (value: number) => {
    const challenge = pairing.challenge;
    if (!challenge) return;
    void pairing.guess(value).then((result) => {
      if (result === "paired") {
        setOutcome(NO_OUTCOME);
        setJustPaired(true);
      } else if (result === "expired") {
        setOutcome({ error: T.expired, wrong: null, ended: challenge });
      } else if (result === "wrong") {
        setOutcome({ error: T.wrong(value, challenge.machineName), wrong: value, ended: null });
      }
    });
  };
  const cancel = () => {
    setOutcome(NO_OUTCOME);
    void pairing.cancelChallenge();
  };
  const unpair = () => {
    setJustPaired(false);
    pairing.unpair();
  };

  return (
    <div className="h-full overflow-y-auto">
      {view === "challenge" && shown ? (
        <ChallengeView
          service={service ?? getPairingService()}
          challenge={shown}
          outcome={outcome}
          onGuess={guess}
          onCancel={cancel}
        />
      ) : view === "success" && pairing.session ? (
        <SuccessView
          session={pairing.session}
          onContinue={() => setJustPaired(false)}
          onUnpair={unpair}
        />
      ) : view === "offline" && pairing.session ? (
        <OfflineView session={pairing.session} onUnpair={unpair} />
      ) : view === "paired" && pairing.session ? (
        <PairedView session={pairing.session} onUnpair={unpair} />
      ) : view === "empty" ? (
        <EmptyView />
      ) : (
        <MachineList pairing={pairing} onBegin={begin} />
      )}
    </div>
  );
}
