import { Button, cn, Icon } from "../../shared/ui";
import type { HubAuthPath } from "../hub-login";
import { HUB_TEXTS } from "./texts";

export interface HistoryAuthPromptProps {
  /** "section": framed and small, inside a page; "page": the whole page. */
  variant: "section" | "page";
  onOpenAuth: (path: HubAuthPath) => void;
}

/** Shown to anonymous users in place of the history lists. */
export function HistoryAuthPrompt({ variant, onOpenAuth }: HistoryAuthPromptProps) {
  const page = variant === "page";
  return (
    <div
      className={cn(
        "flex flex-col items-center gap-phi-3 text-center",
        page ? "p-phi-6" : "rounded-phi-lg border border-border p-phi-4",
      )}
    >
      <Icon
        icon="fa-duotone fa-solid fa-clock-rotate-left"
        className={page ? "text-4xl text-primary" : "text-2xl text-primary"}
      />
      <h2 className={page ? "text-2xl font-semibold" : "text-base font-semibold"}>
        {HUB_TEXTS.historyTitle}
      </h2>
      <p className={cn("max-w-md text-muted-foreground", page ? "" : "text-sm")}>
        {HUB_TEXTS.historyText}
      </p>
      <div className="flex gap-phi-2">
        <Button size={page ? "lg" : "sm"} onClick={() => onOpenAuth("register")}>
          {HUB_TEXTS.createAccount}
        </Button>
        <Button size={page ? "lg" : "sm"} variant="outline" onClick={() => onOpenAuth("login")}>
          {HUB_TEXTS.signIn}
        </Button>
      </div>
    </div>
  );
}
