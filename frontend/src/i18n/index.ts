// The page's text catalogues: French by default, English as the fallback.
// Each folder under locales/ holds modules that export part of the tree
// (`export default { namespace: { … } }`); they are merged key by key, so one
// namespace may be spread over several modules.
import { createI18n } from 'vue-i18n'
import { messageCompiler } from './messageFormat'

export type MessageTree = { [key: string]: MessageValue }
export type MessageValue = string | MessageTree | MessageValue[]

export const DEFAULT_LOCALE = 'fr'
export const FALLBACK_LOCALE = 'en'

/** The languages the Settings view offers, in this order. */
export const LANGUAGES = [
  { code: 'fr', label: 'Français' },
  { code: 'en', label: 'English' },
] as const

function isTree(value: unknown): value is MessageTree {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

/** Merges `source` into `target`; where both hold a text for a key, `source` wins. */
export function deepMerge(target: MessageTree, source: MessageTree, path = ''): MessageTree {
  for (const [key, value] of Object.entries(source)) {
    const existing = target[key]
    if (isTree(existing) && isTree(value)) {
      deepMerge(existing, value, `${path}${key}.`)
    } else {
      if (existing !== undefined && import.meta.env.DEV) {
        console.warn(`[i18n] ${path}${key} is defined by more than one module`)
      }
      target[key] = isTree(value) ? deepMerge({}, value, `${path}${key}.`) : value
    }
  }
  return target
}

type LocaleModules = Record<string, { default: MessageTree }>

export function mergeModules(modules: LocaleModules): MessageTree {
  const tree: MessageTree = {}
  // Sorted by file name so that the result never depends on load order.
  for (const name of Object.keys(modules).sort()) deepMerge(tree, modules[name].default)
  return tree
}

const frModules = import.meta.glob<{ default: MessageTree }>('./locales/fr/*.ts', { eager: true })
const enModules = import.meta.glob<{ default: MessageTree }>('./locales/en/*.ts', { eager: true })

export const messages: Record<string, MessageTree> = {
  fr: mergeModules(frModules),
  en: mergeModules(enModules),
}

export const i18n = createI18n({
  legacy: false,
  globalInjection: true,
  locale: DEFAULT_LOCALE,
  fallbackLocale: FALLBACK_LOCALE,
  messages,
  messageCompiler,
  missingWarn: false,
  fallbackWarn: false,
  warnHtmlMessage: false,
})

/** Translate outside components (services, toasts). */
export const t = i18n.global.t
/** Whether a key exists in the current language or the fallback. */
export function te(key: string): boolean {
  return i18n.global.te(key) || i18n.global.te(key, FALLBACK_LOCALE)
}

export function getLocale(): string {
  return i18n.global.locale.value
}

/**
 * Switches every text of this window at once. Any code is accepted: one with
 * no catalogue shows the fallback language's texts.
 */
export function setLocale(code: string): void {
  const locale = code || DEFAULT_LOCALE
  i18n.global.locale.value = locale
  if (typeof document !== 'undefined') document.documentElement.lang = locale
}

/** The language chosen by the settings loaded at start-up ("fr" when unset). */
export function localeFromSettings(settings: Record<string, string> | undefined): string {
  const stored = settings?.locale
  return typeof stored === 'string' && stored !== '' ? stored : DEFAULT_LOCALE
}

export default i18n
