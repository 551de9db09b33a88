import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import type { Component } from 'vue'
import { flushPromises, mount } from '@vue/test-utils'
import { createMemoryHistory, createRouter } from 'vue-router'
import { i18n } from '@/i18n'
import MarketplaceView from './MarketplaceView.vue'
import RoutedView from '@/router/RoutedView.vue'
import SelectField from './SelectField.vue'
import { resetMarketplaceFilters } from './useMarketplace'
import { wheelTarget } from './selectOptions'

vi.mock('@/services/toasts', () => ({ showNotification: vi.fn() }))

// The view alone, or inside the window's main area (RoutedView).
async function mountAt(path: string, host: Component = MarketplaceView) {
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [
      { path: '/marketplace', component: MarketplaceView },
      { path: '/', component: { template: '<p>home</p>' } },
    ],
  })
  await router.push(path)
  const wrapper = mount(host, { global: { plugins: [i18n, router] }, attachTo: document.body })
  await flushPromises()
  return { wrapper, router }
}

beforeEach(() => {
  i18n.global.locale.value = 'fr'
  resetMarketplaceFilters()
})
afterEach(() => {
  document.body.innerHTML = ''
})

describe('SelectField wheel', () => {
  const options = ['a', { value: 'b', label: 'B' }, 'c']
  it.each([
    ['a', 1, 'b'],
    ['b', -1, 'a'],
    ['c', 1, undefined],
    ['a', -1, undefined],
    ['zz', 1, undefined],
  ])('from %s by %i gives %s', (current, delta, expected) => {
    expect(wheelTarget(options, current, delta)).toBe(expected)
  })

  it('emits the value, not the text, and keeps the page from scrolling', async () => {
    const wrapper = mount(SelectField, { props: { modelValue: 'a', options } })
    const select = wrapper.find('select')
    const wheel = new WheelEvent('wheel', { deltaY: 100, cancelable: true })
    select.element.dispatchEvent(wheel)
    expect(wheel.defaultPrevented).toBe(true)
    select.element.selectedIndex = 2
    await select.trigger('change')
    expect(wrapper.emitted('update:modelValue')).toEqual([['b'], ['c']])
    await wrapper.setProps({ disabled: true })
    select.element.dispatchEvent(new WheelEvent('wheel', { deltaY: 100, cancelable: true }))
    expect(wrapper.emitted('update:modelValue')).toHaveLength(2)
  })
})

describe('MarketplaceView', () => {
  it('is kept while another view is shown: no dialog left open, the address read on each visit', async () => {
    const { wrapper, router } = await mountAt('/marketplace', RoutedView)
    const built = wrapper.find('.marketplace-view').element
    await wrapper.find('[data-item="item-8"]').trigger('click')
    expect(document.querySelector('[data-item-dialog]')).not.toBeNull()
    await router.push('/')
    await flushPromises()
    await router.push('/marketplace')
    await flushPromises()
    expect(wrapper.find('.marketplace-view').element).toBe(built)
    expect(document.querySelector('[data-item-dialog]')).toBeNull()
    await router.push('/')
    await router.push('/marketplace?openItemId=item-4')
    await flushPromises()
    expect(document.querySelector('[data-item-dialog] h2')?.textContent).toBe('Kit de publication réseaux sociaux')
    expect(router.currentRoute.value.fullPath).toBe('/marketplace')
    wrapper.unmount()
  })

  it('opens the item named in the address and clears the query', async () => {
    const { router, wrapper } = await mountAt('/marketplace?openItemId=item-4')
    expect(document.querySelector('[data-item-dialog] h2')?.textContent).toBe('Kit de publication réseaux sociaux')
    expect(router.currentRoute.value.fullPath).toBe('/marketplace')
    expect(document.querySelectorAll('.review')).toHaveLength(3)
    wrapper.unmount()
  })

  it('shows no dialog for an id that names nothing', async () => {
    const { wrapper } = await mountAt('/marketplace?openItemId=item-404')
    expect(document.querySelector('[data-item-dialog]')).toBeNull()
    wrapper.unmount()
  })

  it('moves from an item to its creator and back to another item', async () => {
    const { wrapper } = await mountAt('/marketplace')
    await wrapper.find('[data-item="item-8"]').trigger('click')
    ;(document.querySelector('[data-open-creator]') as HTMLElement).click()
    await flushPromises()
    expect(document.querySelector('[data-item-dialog]')).toBeNull()
    expect(document.querySelector('[data-creator-dialog] h2')?.textContent).toBe('Atelier Clic')
    ;(document.querySelector('[data-creator-dialog] [data-item="item-3"]') as HTMLElement).click()
    await flushPromises()
    expect(document.querySelector('[data-creator-dialog]')).toBeNull()
    expect(document.querySelector('[data-item-dialog] h2')?.textContent).toBe('Remplisseur de formulaire')
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))
    await flushPromises()
    expect(document.querySelector('[data-item-dialog]')).toBeNull()
    wrapper.unmount()
  })

  it('gives every card title and description, cut to its lines on a narrow window, its full text in a tooltip', async () => {
    const { wrapper } = await mountAt('/marketplace')
    const cards = wrapper.findAll('[data-item]')
    expect(cards.length).toBeGreaterThan(0)
    for (const card of cards) {
      for (const part of ['.title', '.description']) {
        const text = card.find(part)
        expect(text.attributes('title')).toBe(text.text())
      }
    }
    wrapper.unmount()
  })

  it('shows the empty state when nothing matches', async () => {
    const { wrapper } = await mountAt('/marketplace')
    expect(wrapper.findAll('[data-item]')).toHaveLength(15)
    await wrapper.find('input[type="search"]').setValue('aucune macro de ce nom')
    expect(wrapper.findAll('[data-item]')).toHaveLength(0)
    expect(wrapper.text()).toContain('Aucun résultat')
    wrapper.unmount()
  })
})
