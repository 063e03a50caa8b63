import { Button, cn, Icon } from "../shared/ui";
import type { MicPermissionState } from "./microphones";

export const MIC_BANNER_TEXTS = {
  unsupported:
    "Micro indisponible dans ce navigateur. Ouvrez cette page dans Safari ou Chrome, en HTTPS.",
  denied: "Accès au micro refusé. Autorisez le microphone dans les réglages du navigateur.",
  prompt: "Autorisez le microphone pour dicter.",
  retry: "Réessayer",
  allow: "Autoriser le micro",
} as const;

/** The bar under the phone's header while the microphone cannot be used. */
export function MicPermissionBanner({
  state,
  onRequest,
}: {
  state: MicPermissionState;
  onRequest: () => void;
}) {
  if (state !== "prompt" && state !== "denied" && state !== "unsupported") return null;
  const blocked = state !== "prompt";
  return (
    <div
      data-testid="mic-permission-banner"
      className={cn(
        "flex items-center gap-phi-2 px-phi-3 py-phi-2 text-sm",
        blocked ? "bg-destructive/10 text-destructive" : "bg-primary/10 text-primary",
      )}
    >
      <Icon
        icon={
          blocked ? "fa-duotone fa-solid fa-microphone-slash" : "fa-duotone fa-solid fa-microphone"
        }
      />
      <span className="flex-1">{MIC_BANNER_TEXTS[state]}</span>
      {state === "denied" ? (
        <Button size="sm" variant="outline" onClick={onRequest}>
          {MIC_BANNER_TEXTS.retry}
        </Button>
      ) : null}
      {state === "prompt" ? (
        <Button size="sm" data-testid="mic-permission-allow" onClick={onRequest}>
          {MIC_BANNER_TEXTS.allow}
        </Button>
      ) : null}
    </div>
  );
}
