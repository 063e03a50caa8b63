import { useEffect } from "react";
import { useParams } from "react-router";
import { Logo } from "../../shared/ui";
import { isHubListenerPort, loopbackHubAuthUrl } from "../hub-login";
import { HUB_TEXTS } from "./texts";

export const BEACON_FRAME_TITLE = "orvane-hub-auth-beacon";
const NAVIGATION_DELAY_MS = 400;

/**
 * "/desktop-auth/:port/:accessToken/:refreshToken", shown in the user's browser: hands the pair
 * to the desktop's loopback listener. The target is requested four ways at once, since browsers
 * differ in which requests from a public page may reach the loopback interface; none of them
 * reads the answer, and the first to arrive ends the listener.
 */
export function DesktopAuthPage() {
  const { port, accessToken, refreshToken } = useParams();
  const target =
    isHubListenerPort(port) && accessToken && refreshToken
      ? loopbackHubAuthUrl(Number(port), accessToken, refreshToken)
      : null;

  useEffect(() => {
    if (!target) return;
    const image = document.createElement("img");
    image.alt = "";
    image.width = 1;
    image.height = 1;
    Object.assign(image.style, { position: "absolute", opacity: "0", pointerEvents: "none" });
    image.src = target;
    const frame = document.createElement("iframe");
    frame.title = BEACON_FRAME_TITLE;
    frame.style.display = "none";
    frame.src = target;
    document.body.append(image, frame);
    fetch(target, { mode: "no-cors", cache: "no-store" }).catch(() => undefined);
    const timer =
      window.location.protocol === "https:"
        ? setTimeout(() => window.location.replace(target), NAVIGATION_DELAY_MS)
        : undefined;
    return () => {
      image.remove();
      frame.remove();
      clearTimeout(timer);
    };
  }, [target]);

  return (
    <div className="flex min-h-dvh flex-col items-center justify-center gap-phi-3 bg-background p-phi-4 text-center">
      <Logo size={40} />
      {target ? (
        <>
          <h1 className="text-xl font-semibold">{HUB_TEXTS.desktopSuccessTitle}</h1>
          <p className="text-muted-foreground">{HUB_TEXTS.desktopSuccessText}</p>
          <a
            href={target}
            className="inline-flex h-11 items-center rounded-phi-md bg-primary px-8 text-primary-foreground"
          >
            {HUB_TEXTS.openApp}
          </a>
        </>
      ) : (
        <p role="alert">{HUB_TEXTS.desktopInvalid}</p>
      )}
    </div>
  );
}
