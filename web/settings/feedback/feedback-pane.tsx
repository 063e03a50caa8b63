import { useCallback, useState } from "react";
import { useAuthStore } from "../../account";
import { isDesktopShell, isMobileWeb } from "../../shared/platform";
import { Button, cn, Label, SettingsCallout, Textarea } from "../../shared/ui";
import { FEEDBACK_TEXTS, FEEDBACK_TYPES, type FeedbackType } from "./texts";
import { useFeedbackSender } from "./use-feedback-sender";

export type FeedbackPaneSurface = "desktop" | "web" | "mobile";

export interface FeedbackPaneProps {
  /** Where the settings run; the page's own surface when not given. */
  surface?: FeedbackPaneSurface;
  /** Back to the settings list (phones). */
  onBack?: () => void;
}

function pageSurface(): FeedbackPaneSurface {
  if (isDesktopShell()) return "desktop";
  return isMobileWeb() ? "mobile" : "web";
}

/** The settings pane "feedback": the same report as the dialog, in a form of the settings. */
export function FeedbackPane({ surface = pageSurface(), onBack }: FeedbackPaneProps) {
  const mobile = surface === "mobile";
  const email = useAuthStore((s) => s.user?.email?.trim() || null);
  const [state, setState] = useState<"form" | "ok" | "error">("form");
  const [type, setType] = useState<FeedbackType>("bug");
  const [message, setMessage] = useState("");
  const onFailure = useCallback(() => setState("error"), []);
  const { send, sending } = useFeedbackSender(onFailure);

  const submit = async () => {
    if (await send(type, message)) setState("ok");
  };
  const again = () => {
    setMessage("");
    setState("form");
    if (mobile) onBack?.();
  };

  if (state === "ok") {
    return (
      <div className="flex flex-col gap-phi-4">
        <SettingsCallout
          variant="success"
          title={FEEDBACK_TEXTS.paneOkTitle}
          body={FEEDBACK_TEXTS.paneOkText(email)}
        />
        <div>
          <Button variant="outline" onClick={again}>
            {mobile ? FEEDBACK_TEXTS.paneBackToSettings : FEEDBACK_TEXTS.paneClose}
          </Button>
        </div>
      </div>
    );
  }

  return (
    <div className="flex flex-col gap-phi-4">
      {state === "error" ? (
        <SettingsCallout
          variant="danger"
          title={FEEDBACK_TEXTS.failureTitle}
          body={FEEDBACK_TEXTS.paneFailureBody}
        />
      ) : null}
      <p className="text-sm text-muted-foreground">
        {mobile ? FEEDBACK_TEXTS.paneIntroMobile : FEEDBACK_TEXTS.paneIntro}
      </p>
      <div role="group" aria-label={FEEDBACK_TEXTS.paneTypeGroup} className="grid gap-2">
        {FEEDBACK_TYPES.map((entry) => (
          <button
            key={entry.type}
            type="button"
            aria-pressed={type === entry.type}
            onClick={() => setType(entry.type)}
            className={cn(
              "flex flex-col rounded-phi-md border p-phi-3 text-left transition-colors",
              type === entry.type ? "border-primary bg-primary/10" : "border-border",
            )}
          >
            <span className="text-sm font-medium">{entry.label}</span>
            <span className="text-xs text-muted-foreground">{entry.hint}</span>
          </button>
        ))}
      </div>
      <div className="grid gap-phi-2">
        <Label htmlFor="settings-feedback-message">
          {mobile ? FEEDBACK_TEXTS.paneMessageMobile : FEEDBACK_TEXTS.paneMessage}
        </Label>
        <Textarea
          id="settings-feedback-message"
          rows={6}
          placeholder={FEEDBACK_TEXTS.panePlaceholder}
          value={message}
          onChange={(event) => setMessage(event.target.value)}
        />
      </div>
      <div>
        <Button disabled={sending || !message.trim()} onClick={() => void submit()}>
          {sending
            ? FEEDBACK_TEXTS.sending
            : state === "error"
              ? FEEDBACK_TEXTS.paneRetry
              : FEEDBACK_TEXTS.paneSend}
        </Button>
      </div>
    </div>
  );
}
