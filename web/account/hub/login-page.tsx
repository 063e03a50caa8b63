import { Button, Icon, Logo } from "../../shared/ui";
import { useHubStarter } from "./hub-starter";
import { HUB_TEXTS } from "./texts";

/** "/login": the two ways into the account portal. */
export function LoginPage() {
  const start = useHubStarter();
  return (
    <div className="flex min-h-dvh flex-col items-center justify-center gap-phi-4 bg-background p-phi-4">
      <Logo size={40} />
      <p className="text-muted-foreground">{HUB_TEXTS.tagline}</p>
      <div className="flex w-full max-w-xs flex-col gap-phi-2">
        <Button onClick={() => start("login")}>{HUB_TEXTS.signInViaHub}</Button>
        <Button variant="outline" onClick={() => start("register")}>
          <Icon icon="fa-duotone fa-solid fa-arrow-up-right-from-square" />
          {HUB_TEXTS.createAccount}
        </Button>
      </div>
      <p className="text-xs text-muted-foreground">{HUB_TEXTS.portalNote}</p>
    </div>
  );
}
