import { useNavigate } from "react-router";
import { useDictationCommands } from "../shared/layout-commands";
import { MobileSettings } from "./mobile-settings";
import { useOpenLogin } from "./open-login";
import { settingsSurface } from "./panes";
import { SettingsLayout } from "./settings-layout";

/** The route "/settings": the phone list on a phone, the whole settings frame elsewhere. */
export function SettingsPage() {
  const navigate = useNavigate();
  const { openAuth } = useDictationCommands() ?? {};
  const openLogin = useOpenLogin(openAuth);
  const surface = settingsSurface();
  if (surface === "mobile") return <MobileSettings onOpenLogin={openLogin} />;
  return (
    <div className="flex h-full min-h-0">
      <SettingsLayout
        surface={surface}
        onClose={() => void navigate("/")}
        onOpenLogin={openLogin}
      />
    </div>
  );
}
