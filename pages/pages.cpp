// placeholder until the pages land
