import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { installFakeShell, type FakeShell } from '@/shell/fake'
import {
  buildResultNotification,
  listenForMacroResults,
  normalizeMacroNotificationMode,
  parseNotificationLaunch,
  shouldNotify,
} from './resultNotifications'

const texts: Record<string, string> = {
  'settings.macroNotifications.toast.completed': "La macro s'est terminée avec succès.",
  'settings.macroNotifications.toast.failed': 'La macro a échoué.',
  'settings.macroNotifications.toast.unnamed': 'Macro sans nom',
}
const t = (key: string) => texts[key] ?? key

describe('notification mode and launch text', () => {
  it.each([
    ['never', 'never'],
    ['always', 'always'],
    ['sometimes', 'failures'],
    [null, 'failures'],
  ])('%s reads as %s', (stored, mode) => {
    expect(normalizeMacroNotificationMode(stored)).toBe(mode)
  })

  it.each([
    ['macro-execution:abc', 'abc'],
    ['macro-execution:', null],
    ['other:abc', null],
    [42, null],
  ])('%s gives %s', (launch, id) => {
    expect(parseNotificationLaunch(launch)).toBe(id)
  })

  it.each([
    ['failures', 'failed', false, true],
    ['failures', 'completed', false, false],
    ['always', 'completed', false, true],
    ['always', 'failed', true, false],
    ['never', 'failed', false, false],
  ] as const)('mode %s, %s run, focused %s → %s', (mode, outcome, focused, expected) => {
    expect(shouldNotify(mode, outcome, focused)).toBe(expected)
  })
})

describe('building the notification', () => {
  it('adds the friendly text and hint of a failure', () => {
    const userError = () => ({
      message: "Cette action n'est plus prise en charge.",
      hint: 'Supprimez-la et recréez-la avec une action actuelle.',
    })
    const params = buildResultNotification(
      'failed',
      { macroId: 'm1', macroName: ' Backup ', error: 'Unsupported action type: x' },
      t,
      userError,
    )
    expect(params).toEqual({
      title: 'Backup',
      messages: [
        'La macro a échoué.',
        "Cette action n'est plus prise en charge.",
        'Supprimez-la et recréez-la avec une action actuelle.',
      ],
      duration_type: 'medium',
      launch: 'macro-execution:m1',
    })
  })

  it('names a blank macro and omits the launch without a macro id', () => {
    expect(buildResultNotification('completed', { macroName: '   ' }, t)).toEqual({
      title: 'Macro sans nom',
      messages: ["La macro s'est terminée avec succès."],
      duration_type: 'short',
    })
  })
})

describe('listening for run results', () => {
  let shell: FakeShell
  let mode: string | null

  beforeEach(() => {
    mode = 'failures'
    shell = installFakeShell({
      focused: false,
      commands: { get_setting: () => mode, display_notification: () => ({ success: true }) },
    })
  })

  afterEach(() => shell.uninstall())

  it('notifies a failed run of an unfocused window and reads the mode at each event', async () => {
    const unlisten = await listenForMacroResults()
    shell.emit('macro-execution-completed', { macroId: 'a', macroName: 'A' })
    shell.emit('macro-execution-failed', { macroId: 'b', macroName: 'B', error: 'boom' })
    await shell.flush()
    expect(shell.callsOf('display_notification').map((c) => (c.params as { title: string }).title)).toEqual(['B'])
    mode = 'always'
    shell.emit('macro-execution-completed', { macroId: 'a', macroName: 'A' })
    shell.emit('macro-execution-stopped', { macroId: 'c', macroName: 'C' })
    await shell.flush()
    expect(shell.callsOf('display_notification')).toHaveLength(2)
    unlisten.forEach((fn) => fn())
    shell.emit('macro-execution-failed', { macroId: 'b', macroName: 'B' })
    await shell.flush()
    expect(shell.callsOf('display_notification')).toHaveLength(2)
  })

  it('never notifies while the window has the focus', async () => {
    shell.setFocused(true)
    mode = 'always'
    await listenForMacroResults()
    shell.emit('macro-execution-failed', { macroId: 'b', macroName: 'B' })
    await shell.flush()
    expect(shell.callsOf('display_notification')).toHaveLength(0)
  })
})
