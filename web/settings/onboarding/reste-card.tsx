import { useLocation, useNavigate } from "react-router";
import { MASCOT_IMAGES } from "../../assets";
import { Button, Icon } from "../../shared/ui";
import { useTemplates, useTextShortcuts } from "../../workspace";
import { shouldShowResteCard, useOnboardingStore } from "./onboarding-store";
import { RESTE_TEXTS as T } from "./texts";

/** The home page's reminder of the two settings the guide offered and the user left. */
export function OnboardingResteCard() {
  const { pathname } = useLocation();
  const navigate = useNavigate();
  const show = useOnboardingStore(shouldShowResteCard);
  const { hideResteThisSession, dismissReste } = useOnboardingStore.getState();
  // A setting done since (a template or a shortcut made on its page) is no longer counted.
  const templates = useTemplates();
  const shortcuts = useTextShortcuts();
  const needTemplate = templates.templates.length === 0;
  const needShortcut = shortcuts.shortcuts.length === 0;
  const left = Number(needTemplate) + Number(needShortcut);
  if (pathname !== "/" || !show || templates.loading || shortcuts.loading || left === 0)
    return null;
  const go = (path: string) => {
    hideResteThisSession();
    void navigate(path);
  };
  return (
    <aside
      aria-label={T.title(left)}
      // Above the home page's bottom line and the feedback button, which it used to cover, and
      // clear of a window over the corner; left out of a computer window under 960×600, where
      // it could only cover the home page's controls (the round button, the mode switch), and
      // when a window over the corner leaves no more room than that (data-corner-crowded).
      className="absolute bottom-[calc(6rem+var(--corner-clear-bottom,0px))] right-[calc(var(--spacing-phi-3)+var(--corner-clear-right,0px))] z-30 flex w-72 flex-col gap-2 rounded-phi-lg border border-border bg-card p-phi-3 shadow-lg md:bottom-[calc(5rem+var(--corner-clear-bottom,0px))] [@media(min-width:768px)_and_(max-height:599px)]:hidden [@media(min-width:768px)_and_(max-width:959px)]:hidden [:root[data-corner-crowded]_&]:hidden"
    >
      <div className="flex items-start gap-2">
        <img src={MASCOT_IMAGES.thumbWink} alt="" className="size-12 object-contain" />
        <div className="flex-1">
          <p className="text-xs text-muted-foreground">{T.kicker}</p>
          <p className="font-semibold">{T.title(left)}</p>
          <p className="text-xs text-muted-foreground">{T.body}</p>
        </div>
        <Button variant="ghost" size="icon" aria-label={T.hide} onClick={hideResteThisSession}>
          <Icon icon="fa-duotone fa-solid fa-xmark" />
        </Button>
      </div>
      {needTemplate ? (
        <Button variant="outline" size="sm" onClick={() => go("/templates")}>
          {T.template}
        </Button>
      ) : null}
      {needShortcut ? (
        <Button variant="outline" size="sm" onClick={() => go("/shortcuts")}>
          {T.shortcut}
        </Button>
      ) : null}
      <button
        type="button"
        className="text-xs text-muted-foreground underline"
        onClick={dismissReste}
      >
        {T.never}
      </button>
    </aside>
  );
}
