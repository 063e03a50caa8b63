import { useLocation, useNavigate } from "react-router";
import { MASCOT_IMAGES } from "../../assets";
import { Button, Icon } from "../../shared/ui";
import { shouldShowResteCard, useOnboardingStore } from "./onboarding-store";
import { RESTE_TEXTS as T } from "./texts";

/** The home page's reminder of the two settings the guide offered and the user left. */
export function OnboardingResteCard() {
  const { pathname } = useLocation();
  const navigate = useNavigate();
  const show = useOnboardingStore(shouldShowResteCard);
  const { hideResteThisSession, dismissReste } = useOnboardingStore.getState();
  if (pathname !== "/" || !show) return null;
  const go = (path: string) => {
    hideResteThisSession();
    void navigate(path);
  };
  return (
    <aside
      aria-label={T.title}
      className="absolute bottom-24 right-phi-3 z-30 flex w-72 flex-col gap-2 rounded-phi-lg border border-border bg-card p-phi-3 shadow-lg md:bottom-phi-3"
    >
      <div className="flex items-start gap-2">
        <img src={MASCOT_IMAGES.thumbWink} alt="" className="size-12 object-contain" />
        <div className="flex-1">
          <p className="text-xs text-muted-foreground">{T.kicker}</p>
          <p className="font-semibold">{T.title}</p>
          <p className="text-xs text-muted-foreground">{T.body}</p>
        </div>
        <Button variant="ghost" size="icon" aria-label={T.hide} onClick={hideResteThisSession}>
          <Icon icon="fa-duotone fa-solid fa-xmark" />
        </Button>
      </div>
      <Button variant="outline" size="sm" onClick={() => go("/templates")}>
        {T.template}
      </Button>
      <Button variant="outline" size="sm" onClick={() => go("/shortcuts")}>
        {T.shortcut}
      </Button>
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
