import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { mount } from '@vue/test-utils'
import { nextTick } from 'vue'
import { setLocale } from '@/i18n'
import { installFakeShell, type FakeShell } from '@/shell/fake'
import NotificationContainer from '../frame/NotificationContainer.vue'
import { notifications, removeNotification, reportError, resetToasts, showNotification } from './toasts'

let shell: FakeShell

beforeEach(() => {
  setLocale('fr')
  resetToasts()
  shell = installFakeShell({ commands: { log_frontend_error: () => null } })
  vi.spyOn(console, 'error').mockImplementation(() => {})
  vi.spyOn(console, 'warn').mockImplementation(() => {})
})

afterEach(() => {
  vi.useRealTimers()
  vi.restoreAllMocks()
  shell.uninstall()
})

describe('showNotification', () => {
  it.each([
    ['info', undefined, 3000],
    ['success', 'success', 3000],
  ] as const)('gives an %s toast the short duration', (_name, type, duration) => {
    showNotification('Saved', type)
    expect(notifications[0]).toMatchObject({ message: 'Saved', type: type ?? 'info', duration })
    expect(notifications[0].id).toMatch(/^notification-\d+-[a-z0-9]{7}$/)
  })

  it('keeps a friendly error text as it is, without hint, for 5 s', () => {
    showNotification('Le fichier est verrouillé', 'error')
    expect(notifications[0]).toEqual(
      expect.objectContaining({ message: 'Le fichier est verrouillé', type: 'error', duration: 5000 }),
    )
    expect(notifications[0].hint).toBeUndefined()
  })

  it('replaces a technical error text by the catalogue text and logs the original', () => {
    showNotification('Unsupported action type: foo', 'error')
    expect(notifications[0]).toMatchObject({
      message: "Cette action n'est plus prise en charge.",
      hint: 'Supprimez-la et recréez-la avec une action actuelle.',
      duration: 8000,
    })
    expect(console.warn).toHaveBeenCalledWith('[Velto] Technical error:', 'Unsupported action type: foo')
  })

  it('removes by id and ignores an unknown id', () => {
    const id = showNotification('a')
    showNotification('b')
    removeNotification('notification-0-zzzzzzz')
    expect(notifications).toHaveLength(2)
    removeNotification(id)
    expect(notifications.map((n) => n.message)).toEqual(['b'])
  })
})

describe('reportError', () => {
  it('logs to the console and the back end, then shows the user text', async () => {
    reportError({ category: 'timeout', message: 'Timeout: image not found' }, 'Running macro')
    expect(console.error).toHaveBeenCalledWith('[Velto] Running macro:', expect.anything())
    await shell.flush()
    expect(shell.callsOf('log_frontend_error')).toEqual([
      { context: 'Running macro', message: 'Timeout: image not found' },
    ])
    expect(notifications[0]).toMatchObject({
      message: "L'image recherchée n'a pas été trouvée à l'écran.",
      type: 'error',
      duration: 8000,
    })
  })

  it('sends a null context and the text form when the message is empty', async () => {
    reportError(undefined)
    await shell.flush()
    expect(console.error).toHaveBeenCalledWith('[Velto]', undefined)
    expect(shell.callsOf('log_frontend_error')).toEqual([{ context: null, message: '' }])
  })

  it('shows the toast even when the log call fails', async () => {
    shell.handle('log_frontend_error', () => {
      throw 'log unavailable'
    })
    reportError('Le fichier est verrouillé')
    await shell.flush()
    expect(notifications).toHaveLength(1)
  })

  it('logs a stopped run but never shows it', async () => {
    reportError({ category: 'cancelled', message: 'Execution cancelled' }, 'Macro execution failed')
    await shell.flush()
    expect(shell.callsOf('log_frontend_error')).toHaveLength(1)
    expect(notifications).toHaveLength(0)
  })

  it('puts the macro name before the text', () => {
    reportError({ category: 'panic', message: 'boom' }, 'Macro execution failed', 'Backup')
    expect(notifications[0].message).toBe('Backup : Velto a rencontré un problème interne.')
  })

  it('shows a repeat only once the deduplication window has passed', () => {
    vi.useFakeTimers({ now: 1_000_000 })
    const error = { category: 'timeout', message: 'Operation timed out' }
    reportError(error)
    vi.setSystemTime(1_000_000 + 2999)
    reportError(error)
    expect(notifications).toHaveLength(1)
    reportError(error, undefined, 'Other macro')
    expect(notifications).toHaveLength(2)
    vi.setSystemTime(1_000_000 + 3000)
    reportError(error)
    expect(notifications).toHaveLength(3)
  })
})

describe('toast stack', () => {
  it('draws each toast with its role and removes it once it has left', async () => {
    vi.useFakeTimers()
    const wrapper = mount(NotificationContainer, { attachTo: document.body })
    showNotification('Saved', 'success', 1000)
    showNotification('Le fichier est verrouillé', 'error')
    await nextTick()
    const stack = document.body.querySelector('.toast-stack')!
    expect(stack.getAttribute('aria-live')).toBe('polite')
    expect([...stack.querySelectorAll('.toast')].map((el) => el.getAttribute('role'))).toEqual(['status', 'alert'])

    vi.advanceTimersByTime(1000)
    expect(notifications).toHaveLength(2) // still leaving
    vi.advanceTimersByTime(200)
    expect(notifications.map((n) => n.message)).toEqual(['Le fichier est verrouillé'])
    wrapper.unmount()
  })
})
