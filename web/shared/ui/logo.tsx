import { cn } from "./cn";

export const BRAND_COLORS = {
  primaryBlue: "#0D63BF",
  ink: "#0F2540",
  inkOnDark: "#E8EFF6",
  gold: "#EB980A",
  white: "#FFFFFF",
} as const;

const BRAND_NAME = "Vantrel";

export interface LogoProps {
  mode?: "light" | "dark";
  /** Font size of the word-mark, in pixels. */
  size?: number;
  className?: string;
  product?: string;
}

/** The brand word-mark: the name with its last two letters in a blue badge, then the product. */
export function Logo({ mode = "light", size = 48, className, product = "Orvane" }: LogoProps) {
  // Rounded to hundredths so the styles read "9.4px", not "9.399999999999999px".
  const s = (factor: number) => Math.round(factor * size * 100) / 100;
  return (
    <span
      data-logo=""
      className={cn("inline-flex items-baseline", className)}
      style={{ fontFamily: "'Noto Serif', serif" }}
    >
      <span
        style={{
          fontSize: size,
          fontWeight: 500,
          letterSpacing: "-0.02em",
          color: mode === "dark" ? BRAND_COLORS.inkOnDark : BRAND_COLORS.ink,
        }}
      >
        {BRAND_NAME.slice(0, -2)}
      </span>
      <span
        data-logo-badge=""
        style={{
          display: "inline-flex",
          alignItems: "center",
          justifyContent: "center",
          background: BRAND_COLORS.primaryBlue,
          borderRadius: s(0.47),
          padding: `${s(0.32)}px ${s(0.26)}px`,
          marginLeft: s(0.21),
          fontSize: s(0.95),
          fontWeight: 700,
          color: BRAND_COLORS.white,
          letterSpacing: "-0.02em",
          lineHeight: 1,
        }}
      >
        {BRAND_NAME.slice(-2)}
      </span>
      {product ? (
        <span
          style={{
            fontSize: s(0.95),
            fontWeight: 500,
            fontStyle: "italic",
            color: BRAND_COLORS.gold,
            letterSpacing: "-0.02em",
            marginLeft: s(0.28),
          }}
        >
          {product}
        </span>
      ) : null}
    </span>
  );
}
