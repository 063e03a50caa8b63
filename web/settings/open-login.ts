import { useCallback } from "react";
import { useNavigate } from "react-router";
import type { HubAuthPath } from "../account";

/** A sign-up goes to the account portal when the layout offers it; everything else to "/login". */
export function useOpenLogin(openAccount?: () => void): (path: HubAuthPath) => void {
  const navigate = useNavigate();
  return useCallback(
    (path: HubAuthPath) => {
      if (path === "register" && openAccount) openAccount();
      else void navigate("/login");
    },
    [navigate, openAccount],
  );
}
