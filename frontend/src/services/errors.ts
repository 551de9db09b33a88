// Turns whatever a failure hands us (a command error object, an application
// error record, an exception, a bare text) into one normalised shape, and that
// into a text a user can act on, taken from the catalogue.
import { t } from '@/i18n'

export const ERROR_CATEGORIES = [
  'element_not_found',
  'timeout',
  'permission_denied',
  'invalid_parameters',
  'system_error',
  'cancelled',
  'panic',
  'unknown',
] as const

export type ErrorCategory = (typeof ERROR_CATEGORIES)[number]

export interface NormalizedError {
  category: ErrorCategory
  /** Possibly empty. */
  message: string
  /** True when the category came from the error itself, not from its wording. */
  structured: boolean
}

export interface UserErrorText {
  message: string
  hint?: string
}

function isCategory(value: unknown): value is ErrorCategory {
  return typeof value === 'string' && (ERROR_CATEGORIES as readonly string[]).includes(value)
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

function compactJson(value: unknown): string {
  try {
    return JSON.stringify(value) ?? String(value)
  } catch {
    return String(value)
  }
}

const WORDING_RULES: [string[], ErrorCategory][] = [
  [['not found', 'no match', 'introuvable'], 'element_not_found'],
  [['timeout', 'timed out'], 'timeout'],
  [['permission', 'denied'], 'permission_denied'],
  [['not configured', 'missing required parameter', 'invalid'], 'invalid_parameters'],
  [['failed to execute', 'failed to create runtime', 'failed to initialize'], 'system_error'],
]

/** A category from the wording alone, for texts that arrive without one. */
export function categorizeMessage(text: string): ErrorCategory {
  const lower = text.toLowerCase()
  for (const [needles, category] of WORDING_RULES) {
    if (needles.some((needle) => lower.includes(needle))) return category
  }
  return 'unknown'
}

const APP_ERROR_FAMILIES = ['Input', 'System', 'Config'] as const

/** The application error record: {Family: {Variant: {details|reason|os …}}}. */
function normalizeAppError(error: Record<string, unknown>): NormalizedError | undefined {
  const family = APP_ERROR_FAMILIES.find((name) => isRecord(error[name]))
  if (!family) return undefined
  const first = Object.entries(error[family] as Record<string, unknown>)[0]
  if (!first) return undefined
  const [variant, payload] = first
  if (!isRecord(payload)) return undefined
  const text = ['details', 'reason', 'os']
    .map((field) => payload[field])
    .find((value): value is string => typeof value === 'string' && value !== '')
  const message = text ?? compactJson(payload)
  let category: ErrorCategory
  if (family === 'System' && variant === 'Permission') category = 'permission_denied'
  else if (family === 'Input' || family === 'Config') category = 'invalid_parameters'
  else category = categorizeMessage(message)
  return { category, message, structured: true }
}

export function normalizeError(error: unknown): NormalizedError {
  if (typeof error === 'string') {
    return { category: categorizeMessage(error), message: error, structured: false }
  }
  if (error instanceof Error) {
    const message = error.message ?? ''
    return { category: categorizeMessage(message), message, structured: false }
  }
  if (isRecord(error)) {
    if (typeof error.message === 'string' && isCategory(error.category)) {
      return { category: error.category, message: error.message, structured: true }
    }
    const appError = normalizeAppError(error)
    if (appError) return appError
    if (typeof error.message === 'string') {
      return { category: categorizeMessage(error.message), message: error.message, structured: false }
    }
    return { category: 'unknown', message: compactJson(error), structured: false }
  }
  return { category: 'unknown', message: error === undefined || error === null ? '' : String(error), structured: false }
}

/** The error as plain text, for logs: its message, or its text form. */
export function errorText(error: unknown): string {
  const { message } = normalizeError(error)
  if (message !== '') return message
  if (error === undefined || error === null) return ''
  return typeof error === 'object' ? compactJson(error) : String(error)
}

// Ordered: the first rule whose pattern is found in the message gives the text.
const MESSAGE_RULES: [string, RegExp][] = [
  ['inputBlocked', /blocked by uipi|not all input events were sent/i],
  ['noTargetMacro', /no target macro was selected/i],
  ['macroLoop', /recursive macro call blocked|macro call depth exceeded/i],
  ['macroUnavailable', /unable to load referenced macro/i],
  ['missingImage', /no image data found|missing dataurl|aucune image de r[ée]f[ée]rence/i],
  ['unsupportedAction', /unsupported action type/i],
  ['missingParameter', /missing required parameter|not configured|must first configure|missing '\w+'|missing mode/i],
  ['brokenLink', /edge\s+\S+\s+references missing (source|target) node/i],
  ['invalidGraph', /invalid macro graph/i],
  ['shortcutTaken', /failed to register shortcut|already registered|hotkey.*(already|in use)/i],
  ['shortcutInvalid', /failed to parse shortcut/i],
  ['imageNotFound', /image.*(not found|no match)|template.*not found|could not find.*image/i],
  ['windowNotFound', /window.*(not found|does not exist|no window)/i],
  ['accessDenied', /access is denied|permission denied|acc[eè]s refus[eé]|os error 5\b/i],
  ['timeout', /timed? ?out|timeout/i],
  ['fileNotFound', /no such file|cannot find the (file|path)|os error 2\b|file not found/i],
  // The storage layer's errors name the database engine.
  ['database', /database|sqlite/i],
]

const TECHNICAL =
  /^(system|validation|execution|io|database|config|parse|runtime)\s+error\s*:|failed to |invalid |unexpected |panicked|\bat \w+::|\berror\b.*\b(os|code)\b/i

function catalogueText(base: string, dropEmptyHint: boolean): UserErrorText {
  const message = t(`${base}.message`)
  const hint = t(`${base}.hint`)
  return dropEmptyHint && hint === '' ? { message } : { message, hint }
}

/** The key of the message rule that matches, if any (exposed for tests and views). */
export function matchMessageRule(message: string): string | undefined {
  return MESSAGE_RULES.find(([, pattern]) => pattern.test(message))?.[0]
}

export function looksTechnical(message: string): boolean {
  return TECHNICAL.test(message)
}

/**
 * A catalogue text for the error, or undefined when its own text is fit to be
 * shown as it is.
 */
export function findUserError(error: unknown): UserErrorText | undefined {
  const normalized = normalizeError(error)
  if (normalized.message === '') return undefined
  const rule = matchMessageRule(normalized.message)
  if (rule) return catalogueText(`userErrors.${rule}`, false)
  if (normalized.structured) return catalogueText(`userErrors.byCategory.${normalized.category}`, true)
  if (looksTechnical(normalized.message)) return catalogueText('userErrors.generic', false)
  return undefined
}

/** Always a text to show: the catalogue's, else the error's own, else the generic one. */
export function toUserError(error: unknown): UserErrorText {
  const found = findUserError(error)
  if (found) return found
  const { message } = normalizeError(error)
  if (message !== '') return { message }
  return catalogueText('userErrors.byCategory.unknown', true)
}
