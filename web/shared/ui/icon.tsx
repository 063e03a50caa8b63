import { cn } from "./cn";
import { normalizeIconClasses } from "./icons";

export interface IconProps {
  icon: string;
  className?: string;
  title?: string;
  spin?: boolean;
}

/** A fixed-width icon of the icon-font kit, always in its duotone solid style. */
export function Icon({ icon, className, title, spin }: IconProps) {
  return (
    <i
      className={cn(normalizeIconClasses(icon), "fa-fw", spin && "fa-spin", className)}
      title={title}
      aria-hidden="true"
    />
  );
}
