import { useEffect, useState } from "react";
import { Button, cn } from "../shared/ui";
import { readLegacyDrafts, recoverLegacyDrafts } from "./legacy-data";
import { isUserScope } from "./scope-data";
import { storageScopeOf } from "./storage-scope";
import { useAuthStore } from "./auth-store";

export const LEGACY_DRAFTS_TEXTS = {
  title: "Brouillons locaux d’une ancienne version",
  warning: (count: number) =>
    `${count} brouillon(s) enregistré(s) sur ce poste avant la séparation des comptes n’ont pas pu être rattachés à un compte. Sur un poste partagé, ils peuvent appartenir à quelqu’un d’autre : ne les récupérez que s’ils sont à vous.`,
  recover: "Récupérer mes brouillons locaux",
  confirm: "Je confirme que ces brouillons sont à moi",
  cancel: "Annuler",
  doneTitle: "Brouillons récupérés",
  done: (count: number) => `${count} brouillon(s) rattaché(s) à ce compte.`,
  failedTitle: "Récupération impossible",
  failed: "Rien n’a été perdu, les brouillons restent sur ce poste. Réessayez.",
} as const;

type Step =
  | { kind: "offer"; confirming: boolean; busy: boolean }
  | { kind: "done"; count: number }
  | { kind: "failed" };

function Box({
  tone,
  title,
  children,
}: {
  tone: string;
  title: string;
  children: React.ReactNode;
}) {
  return (
    <div
      role={tone === "danger" ? "alert" : "status"}
      className={cn(
        "flex flex-col gap-phi-2 rounded-phi-md border p-phi-3 text-sm",
        tone === "danger" && "border-destructive/40 bg-destructive/10",
        tone === "warning" && "border-amber-500/40 bg-amber-500/10",
        tone === "success" && "border-emerald-500/40 bg-emerald-500/10",
      )}
    >
      <p className="font-semibold">{title}</p>
      {children}
    </div>
  );
}

/**
 * The account pane's offer of drafts that older versions kept without an account: on a shared
 * computer they may be someone else's, so they join this account only on confirmation.
 */
export function LegacyDraftsRecovery() {
  const scope = useAuthStore(storageScopeOf);
  const [count, setCount] = useState(0);
  const [step, setStep] = useState<Step>({ kind: "offer", confirming: false, busy: false });

  useEffect(() => {
    if (!isUserScope(scope)) return;
    let live = true;
    readLegacyDrafts()
      .then((drafts) => live && setCount(drafts.length))
      .catch(() => live && setCount(0));
    return () => {
      live = false;
    };
  }, [scope]);

  if (!isUserScope(scope)) return null;
  if (step.kind === "done") {
    return (
      <Box tone="success" title={LEGACY_DRAFTS_TEXTS.doneTitle}>
        <p>{LEGACY_DRAFTS_TEXTS.done(step.count)}</p>
      </Box>
    );
  }
  if (step.kind === "failed") {
    return (
      <Box tone="danger" title={LEGACY_DRAFTS_TEXTS.failedTitle}>
        <p>{LEGACY_DRAFTS_TEXTS.failed}</p>
      </Box>
    );
  }
  if (count === 0) return null;

  const recover = () => {
    setStep({ kind: "offer", confirming: true, busy: true });
    recoverLegacyDrafts().then(
      (recovered) => setStep({ kind: "done", count: recovered }),
      () => setStep({ kind: "failed" }),
    );
  };

  return (
    <Box tone="warning" title={LEGACY_DRAFTS_TEXTS.title}>
      <p>{LEGACY_DRAFTS_TEXTS.warning(count)}</p>
      <div className="flex flex-wrap gap-phi-2">
        {step.confirming ? (
          <>
            <Button disabled={step.busy} onClick={recover}>
              {LEGACY_DRAFTS_TEXTS.confirm}
            </Button>
            <Button
              variant="outline"
              disabled={step.busy}
              onClick={() => setStep({ kind: "offer", confirming: false, busy: false })}
            >
              {LEGACY_DRAFTS_TEXTS.cancel}
            </Button>
          </>
        ) : (
          <Button
            variant="outline"
            onClick={() => setStep({ kind: "offer", confirming: true, busy: false })}
          >
            {LEGACY_DRAFTS_TEXTS.recover}
          </Button>
        )}
      </div>
    </Box>
  );
}
