// The maker's addresses behind the About panel's link rows, kept in this one place.
export const LEGAL_LINKS = Object.freeze({
  terms: 'https://zentrova.app/terms',
  privacy: 'https://zentrova.app/privacy',
  support: 'support@zentrova.app',
});

/** A mail link to the support address with the subject filled in; spaces become %20, never "+". */
export function reportMailto(subject: string): string {
  return `mailto:${LEGAL_LINKS.support}?subject=${encodeURIComponent(subject)}`;
}
