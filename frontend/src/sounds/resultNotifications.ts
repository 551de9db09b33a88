import { SettingsService } from '@/settings/SettingsService'
import * as notificationsApi from '@/services/api/notifications'
import type { NotificationParams } from '@/services/api/notifications'
import { isWindowFocused, listen, toUserError, translate, type UnlistenFn } from '@/settings/frameServices'

export type { NotificationParams } from '@/services/api/notifications'

export const MACRO_NOTIFICATION_MODES = ['never', 'failures', 'always'] as const
export type MacroNotificationMode = (typeof MACRO_NOTIFICATION_MODES)[number]
export type MacroOutcome = 'completed' | 'failed'

const LAUNCH_PREFIX = 'macro-execution:'

export function normalizeMacroNotificationMode(value: unknown): MacroNotificationMode {
  return typeof value === 'string' && (MACRO_NOTIFICATION_MODES as readonly string[]).includes(value)
    ? (value as MacroNotificationMode)
    : 'failures'
}

/** The macro id carried by a notification's launch text, when there is one. */
export function parseNotificationLaunch(value: unknown): string | null {
  if (typeof value !== 'string' || !value.startsWith(LAUNCH_PREFIX)) return null
  const id = value.slice(LAUNCH_PREFIX.length)
  return id === '' ? null : id
}

export interface MacroEndPayload {
  executionId?: string
  macroId?: string
  macroName?: string
  error?: unknown
}

export function shouldNotify(mode: MacroNotificationMode, outcome: MacroOutcome, focused: boolean): boolean {
  if (mode === 'never' || focused) return false
  return outcome === 'failed' || mode === 'always'
}

function hasErrorText(error: unknown): boolean {
  if (typeof error === 'string') return error.trim() !== ''
  return !!error && typeof error === 'object' && typeof (error as { message?: unknown }).message === 'string'
}

export function buildResultNotification(
  outcome: MacroOutcome,
  payload: MacroEndPayload | null | undefined,
  t: (key: string) => string = translate,
  userError: typeof toUserError = toUserError,
): NotificationParams {
  const name = typeof payload?.macroName === 'string' ? payload.macroName.trim() : ''
  const messages: string[] = []
  if (outcome === 'completed') {
    messages.push(t('settings.macroNotifications.toast.completed'))
  } else {
    messages.push(t('settings.macroNotifications.toast.failed'))
    if (hasErrorText(payload?.error)) {
      const text = userError(payload?.error)
      if (text.message) messages.push(text.message)
      if (text.hint) messages.push(text.hint)
    }
  }
  const params: NotificationParams = {
    title: name || t('settings.macroNotifications.toast.unnamed'),
    messages,
    duration_type: outcome === 'completed' ? 'short' : 'medium',
  }
  if (typeof payload?.macroId === 'string' && payload.macroId !== '') params.launch = LAUNCH_PREFIX + payload.macroId
  return params
}

export async function notifyMacroResult(
  outcome: MacroOutcome,
  payload: MacroEndPayload | null | undefined,
): Promise<void> {
  try {
    const mode = normalizeMacroNotificationMode(await SettingsService.getSetting('notifications.macroResults'))
    if (mode === 'never') return
    const focused = await isWindowFocused()
    if (!shouldNotify(mode, outcome, focused)) return
    await notificationsApi.displayNotification(buildResultNotification(outcome, payload))
  } catch (error) {
    console.error('Failed to show the macro result notification', error)
  }
}

/** Subscribes the result notifications; answers the functions that end them. */
export async function listenForMacroResults(): Promise<UnlistenFn[]> {
  const completed = await listen('macro-execution-completed', (message) => {
    void notifyMacroResult('completed', message.payload)
  })
  try {
    const failed = await listen('macro-execution-failed', (message) => {
      void notifyMacroResult('failed', message.payload)
    })
    return [completed, failed]
  } catch (error) {
    completed()
    throw error
  }
}
