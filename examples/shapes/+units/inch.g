# In centimetres.
2.54
