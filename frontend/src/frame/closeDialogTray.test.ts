// The close dialog asks the back end whether a tray icon can bring Velto back; without one
// it says that "keep in background" minimises the window instead.
import { afterEach, describe, expect, it } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import i18n, { setLocale } from '@/i18n'
import { installFakeShell, type FakeShell } from '@/shell/fake'
import CloseDialog from './CloseDialog.vue'

let shell: FakeShell | undefined

afterEach(() => {
  shell?.uninstall()
  shell = undefined
  document.body.innerHTML = ''
  setLocale('fr')
})

const note = () => document.body.querySelector('[data-close-dialog-no-tray]')

describe('CloseDialog and the tray', () => {
  it.each([
    [
      'fr',
      false,
      "Ce bureau n'affiche pas de zone de notification : laissé en arrière-plan, Velto est réduit dans la barre des tâches.",
    ],
    [
      'en',
      false,
      'This desktop shows no notification area: kept in the background, Velto is minimised to the taskbar instead.',
    ],
    ['fr', true, null],
    ['en', true, null],
  ] as const)('in %s with a tray %s', async (locale, available, text) => {
    setLocale(locale)
    shell = installFakeShell({ commands: { is_tray_available: () => available } })
    const wrapper = mount(CloseDialog, { props: { activeCount: 0 }, global: { plugins: [i18n] } })
    await flushPromises()
    expect(shell.callsOf('is_tray_available')).toHaveLength(1)
    expect(note()?.textContent ?? null).toBe(text)
    // The choices stay the same.
    expect([...document.body.querySelectorAll('[data-choice]')].map((b) => b.getAttribute('data-choice'))).toEqual([
      'cancel',
      'background',
      'quit',
    ])
    wrapper.unmount()
  })

  it('says nothing when the question fails', async () => {
    shell = installFakeShell({
      commands: {
        is_tray_available: () => {
          throw new Error('no such command')
        },
      },
    })
    const wrapper = mount(CloseDialog, { props: { activeCount: 2 }, global: { plugins: [i18n] } })
    await flushPromises()
    expect(note()).toBeNull()
    wrapper.unmount()
  })
})
