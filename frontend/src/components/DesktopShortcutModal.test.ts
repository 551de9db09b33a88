import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { mount } from '@vue/test-utils'
import { i18n } from '@/i18n'
import { installFakeShell, type FakeShell } from '@/shell/fake'
import { createMacroDesktopShortcut } from '@/services/api/windows'
import DesktopShortcutModal from './DesktopShortcutModal.vue'

const global = { plugins: [i18n] }
let shell: FakeShell
beforeEach(() => {
  i18n.global.locale.value = 'fr'
  shell = installFakeShell()
})
afterEach(() => {
  shell.uninstall()
  document.body.innerHTML = ''
})

function open(props: { macroName: string; macroColor?: string | null }) {
  const wrapper = mount(DesktopShortcutModal, { global, props, attachTo: document.body })
  const q = <T extends Element>(selector: string) => document.body.querySelector<T>(selector)
  const all = (selector: string) => [...document.body.querySelectorAll<HTMLElement>(selector)]
  return { wrapper, q, all }
}

async function click(el: Element | null) {
  el?.dispatchEvent(new MouseEvent('click', { bubbles: true }))
  await Promise.resolve()
}

describe('DesktopShortcutModal', () => {
  it.each([
    ['#10B981', ['#10B981', '#6B41EA', '#3B82F6', '#F59E0B', '#EF4444', '#EC4899', '#14B8A6']],
    ['#10b981', ['#10b981', '#6B41EA', '#3B82F6', '#F59E0B', '#EF4444', '#EC4899', '#14B8A6']],
    ['blue', ['blue', '#6B41EA', '#3B82F6', '#10B981', '#F59E0B', '#EF4444', '#EC4899', '#14B8A6']],
    [null, ['#6B41EA', '#3B82F6', '#10B981', '#F59E0B', '#EF4444', '#EC4899', '#14B8A6']],
    ['', ['#6B41EA', '#3B82F6', '#10B981', '#F59E0B', '#EF4444', '#EC4899', '#14B8A6']],
  ])('with the colour %s offers its own swatch first, then the other presets', (macroColor, expected) => {
    const { all } = open({ macroName: 'M', macroColor })
    const swatches = all('.swatch')
    expect(swatches.map((s) => s.getAttribute('aria-label'))).toEqual(expected)
    // The first swatch is the one chosen.
    expect(swatches.filter((s) => s.classList.contains('selected')).map((s) => s.getAttribute('aria-label'))).toEqual([
      expected[0],
    ])
  })

  it('confirms the trimmed name with the chosen colour, symbol and overlay choice', async () => {
    const { wrapper, q, all } = open({ macroName: 'Ma macro', macroColor: 'blue' })
    expect(q<HTMLInputElement>('#desktop-shortcut-name')?.value).toBe('Ma macro')
    expect(q<HTMLInputElement>('#desktop-shortcut-name')?.maxLength).toBe(60)
    await click(q('.create'))
    expect(wrapper.emitted('confirm')).toEqual([
      [{ name: 'Ma macro', color: 'blue', glyph: 'play', showOverlay: true }],
    ])

    const input = q<HTMLInputElement>('#desktop-shortcut-name')!
    input.value = '  Lancer  '
    input.dispatchEvent(new Event('input'))
    await click(all('.swatch').find((s) => s.getAttribute('aria-label') === '#EC4899')!)
    await click(q('[data-glyph="bolt"]'))
    const overlay = q<HTMLInputElement>('.overlay-choice input')!
    overlay.checked = false
    overlay.dispatchEvent(new Event('change'))
    await wrapper.vm.$nextTick()
    expect(q('.preview rect')?.getAttribute('fill')).toBe('#EC4899')
    expect(q('.preview polygon')?.getAttribute('points')).toBe('146,48 80,138 122,138 106,208 178,114 136,114')
    input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }))
    await wrapper.vm.$nextTick()
    expect(wrapper.emitted('confirm')?.[1]).toEqual([
      { name: 'Lancer', color: '#EC4899', glyph: 'bolt', showOverlay: false },
    ])
    expect(wrapper.emitted('close')).toBeUndefined()
  })

  it('does not confirm a blank name, by the button or by Enter', async () => {
    const { wrapper, q } = open({ macroName: '   ' })
    const create = q<HTMLButtonElement>('.create')!
    expect(create.disabled).toBe(true)
    q('#desktop-shortcut-name')!.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }))
    await wrapper.vm.$nextTick()
    expect(wrapper.emitted('confirm')).toBeUndefined()
  })

  it('closes from the cancel button, the header button, the backdrop and Escape', async () => {
    const { wrapper, q, all } = open({ macroName: 'M' })
    const header = q<HTMLButtonElement>('.close-button')!
    expect(header.title).toBe('Annuler')
    await click(header)
    await click(all('.buttons button').find((b) => b.textContent?.trim() === 'Annuler')!)
    await click(q('.modal-backdrop'))
    // A click inside the panel is not a click on the backdrop.
    await click(q('.fields'))
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))
    expect(wrapper.emitted('close')).toHaveLength(4)
    expect(wrapper.emitted('confirm')).toBeUndefined()
  })

  it('shows its texts in the chosen language', async () => {
    i18n.global.locale.value = 'en'
    const { q } = open({ macroName: 'M' })
    const text = document.body.textContent ?? ''
    for (const words of [
      'Desktop shortcut',
      'Shortcut name',
      'Icon colour',
      'Symbol',
      'Play',
      'Bolt',
      'Show the overlay on launch',
      'Cancel',
      'Create shortcut',
    ]) {
      expect(text).toContain(words)
    }
    expect(q('.close-button')?.getAttribute('title')).toBe('Cancel')
  })
})

describe('createMacroDesktopShortcut', () => {
  it('sends the dialog choice under the command arguments and answers the path', async () => {
    shell.handle('create_macro_desktop_shortcut', () => ({ path: '/home/u/Bureau/Lancer.desktop' }))
    const result = await createMacroDesktopShortcut({
      macroId: 'm-1',
      macroName: 'Lancer',
      showOverlay: false,
      iconColor: '#EC4899',
      iconGlyph: 'bolt',
    })
    expect(result).toEqual({ path: '/home/u/Bureau/Lancer.desktop' })
    expect(shell.callsOf('create_macro_desktop_shortcut')).toEqual([
      { macroId: 'm-1', macroName: 'Lancer', showOverlay: false, iconColor: '#EC4899', iconGlyph: 'bolt' },
    ])
  })

  it('passes the failure text on unchanged', async () => {
    shell.handle('create_macro_desktop_shortcut', () => {
      throw 'Desktop directory is unavailable: /home/u/Desktop: No such file or directory'
    })
    await expect(createMacroDesktopShortcut({ macroId: 'm-1', macroName: 'x', showOverlay: true })).rejects.toBe(
      'Desktop directory is unavailable: /home/u/Desktop: No such file or directory',
    )
  })
})
